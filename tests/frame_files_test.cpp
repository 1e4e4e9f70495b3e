// A run's frames on their way to their files, batch after batch, when a batch cannot be
// put in place and a stopping signal comes before the run has learnt of it.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>

#include <string>
#include <vector>

#include "platform/signal_cleanup.h"
#include "tools/frame_files.h"
#include "tools/render_job.h"

namespace {

QStringList Entries(const std::string& folder)
{
    return QDir(QString::fromStdString(folder))
        .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// The first batch (frames 0 to 15) goes to the flushing thread, which cannot put frame 3
// in place (a folder has taken its name since it was written) and so keeps frames 0 to 2
// alone. The next frames are written whole meanwhile, and a SIGTERM comes before the run
// has waited for the batch: the frames after the missing one must not land.
TEST(FrameFiles, AStopAfterAFailedBatchLeavesNoFrameAfterTheMissingOne)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string folder = QFile::encodeName(dir.filePath(QStringLiteral("frames"))).toStdString();
    EXPECT_EXIT(
        {
            const SignalCleanup cleanup;
            FrameFiles frames(folder);
            const std::vector<char> png(3000, 'p');
            for (uint64_t k = 0; k < 15; ++k)
                frames.Write(k, png);
            if (mkdir(FramePath(folder, 3).c_str(), 0755) != 0)
                _exit(2);
            frames.Write(15, png);
            // The batch is done once none of its temporaries is left.
            for (int waited = 0; !Entries(folder).filter(QStringLiteral(".tmp")).isEmpty(); ++waited) {
                if (waited > 60000)
                    _exit(3);
                usleep(1000);
            }
            for (uint64_t k = 16; k < 21; ++k)
                frames.Write(k, png);
            kill(getpid(), SIGTERM);
            for (;;)
                pause();
        },
        testing::KilledBySignal(SIGTERM), "");
    EXPECT_EQ(Entries(folder).join(' ').toStdString(), "frame-00000.png frame-00001.png frame-00002.png frame-00003.png");
    EXPECT_TRUE(QFileInfo(QString::fromStdString(FramePath(folder, 3))).isDir());
}

} // namespace
