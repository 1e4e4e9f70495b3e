#pragma once
// On x86-64, hot loops are compiled twice, for the baseline and for AVX2, and the
// processor picks at load time; elsewhere they are compiled once, for the target's
// baseline, so the build never depends on the build machine's processor. The results are
// the same: every path does the same IEEE operations, none fused (-ffp-contract=off).
// Under ThreadSanitizer the clones are left out: their resolvers run before the
// sanitizer's run time is ready.

#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__) && !defined(__SANITIZE_THREAD__)
#define WD_HOT_LOOP __attribute__((target_clones("avx2", "default")))
#else
#define WD_HOT_LOOP
#endif
