// The progress bar fits the terminal: never as wide as its last column, so it never wraps.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tools/progress_bar.h"

// Checks that a progress line stays at least one column short of the terminal, first on the text
// alone, then on what a bar writes to a temporary stream. The second test reads that stream back
// and cuts it at carriage returns and newlines, so that one piece is one line as drawn.
TEST(ProgressBar, LinesFitEveryWidth)
{
    for (int columns = 1; columns <= 120; ++columns) {
        // The huge total makes the count alone 30 characters long, wider than many of the widths
        // tried; at 1 column only an empty line passes.
        for (const auto& [done, total] : {std::pair<uint64_t, uint64_t>{0, 7}, {3, 7}, {7, 7},
                                          {123456789, 18446744073709551615u}}) {
            const std::string line = ProgressBar::Line(done, total, "frames", columns);
            EXPECT_LE(static_cast<int>(line.size()), columns - 1) << columns << " columns: '" << line << "'";
        }
    }
    // A wide terminal shows the bar, the share and the count; a narrow one the most that fits.
    EXPECT_EQ(ProgressBar::Line(3, 4, "ticks", 80), "[##############################----------]  75%  3/4 ticks");
    // 29 characters, exactly columns - 1: the share and the count take 16, which leaves 13 for the
    // bar, and 75% of its 11 cells rounds down to 8.
    EXPECT_EQ(ProgressBar::Line(3, 4, "ticks", 30), "[########---]  75%  3/4 ticks");
    EXPECT_EQ(ProgressBar::Line(3, 4, "ticks", 20), " 75%  3/4 ticks");
    EXPECT_EQ(ProgressBar::Line(3, 4, "ticks", 10), " 75%");
    EXPECT_EQ(ProgressBar::Line(3, 4, "ticks", 4), "");
}

TEST(ProgressBar, DrawsInPlaceWithinTheWidth)
{
    std::FILE* out = std::tmpfile();
    ASSERT_NE(out, nullptr);
    {
        ProgressBar bar(out, true, "frames", 24, std::chrono::milliseconds(0));
        for (uint64_t done = 1; done <= 1000; done += 333)
            bar.Update(done, 1000);
        bar.Update(1000, 1000);
        bar.Finish();
    }
    std::rewind(out);
    std::string written;
    for (int ch; (ch = std::fgetc(out)) != EOF;)
        written += static_cast<char>(ch);
    std::fclose(out);

    ASSERT_FALSE(written.empty());
    EXPECT_EQ(written.back(), '\n');
    EXPECT_EQ(written.find('\n'), written.size() - 1);
    std::size_t start = 0;
    while (start < written.size()) {
        // Searching from start + 1 steps over the "\r" that opens the piece; found again, it would
        // keep the loop in place.
        const std::size_t end = written.find_first_of("\r\n", start + 1);
        const std::string piece = written.substr(start, end - start);
        EXPECT_LE(piece.size(), 24u) << "'" << piece << "'";   // "\r" and 23 columns
        start = end == std::string::npos ? written.size() : end;
    }
    EXPECT_NE(written.find("100%  1000/1000 frames"), std::string::npos) << written;
}
