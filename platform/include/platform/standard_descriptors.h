#pragma once
// Standard input, output and error started closed (`>&-`) stay unusable, rather than
// becoming whatever the process opens next: a file, a pipe of its own. Each closed one is
// held by a descriptor that can be neither read nor written (an O_PATH one), so a write
// to it fails with EBADF, a write error as cat reports it, and every descriptor the
// process opens later lies above 2. For a program's start, before it opens anything.
void HoldClosedStandardDescriptors();
