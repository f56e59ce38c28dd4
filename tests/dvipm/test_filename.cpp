// SPDX-License-Identifier: GPL-2.0-or-later
// The file named on dvipm's command line: drive paths mapped as the shell
// maps them, names matched without regard to case (the exact case first),
// and ".dvi" or ".pdf" added to a name without it.
#include "filename.h"
#include "papersize.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>

namespace {

class FileNames : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        root_ = dir_.path();
        for (const char* name : { "Docs/PAPER.dvi", "Docs/paper.DVI", "Docs/notes.DVI", "Docs/book", "Docs/book.dvi",
                 "Docs/plain", "My Docs/Über.dvi", "Docs/report.pdf", "Docs/draft.pdf", "Docs/draft.dvi",
                 "Docs/thesis.dvi", "Docs/thesis.pdf" })
            touch(name);
        // Of the DVI and the PDF file of one name, one is written later.
        for (const char* name : { "Docs/draft.dvi", "Docs/thesis.pdf" })
            age(name);
        QDir(root_).mkpath(QStringLiteral("Docs/sub"));
        setenv("OS2_DRIVES", qPrintable(QStringLiteral("C=/,D=") + root_), 1);
        setenv("HOME", qPrintable(root_ + QStringLiteral("/Docs")), 1);
    }
    void TearDown() override
    {
        unsetenv("OS2_DRIVES");
        if (home_)
            setenv("HOME", home_, 1);
    }

    void touch(const char* name)
    {
        QString path = root_ + u'/' + QString::fromUtf8(name);
        QDir().mkpath(QFileInfo(path).path());
        QFile(path).open(QIODevice::WriteOnly);
    }

    void age(const char* name)
    {
        QFile file(root_ + u'/' + QString::fromUtf8(name));
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(-60), QFileDevice::FileModificationTime));
    }

    QTemporaryDir dir_;
    QString root_;
    const char* home_ = std::getenv("HOME");
};

TEST_F(FileNames, DrivePathsAndCaseAndTheExtension)
{
    struct Case {
        const char* argument;
        const char* expected; // below the test's directory
    } cases[] = {
        { "D:\\DOCS\\PAPER.DVI", "/Docs/PAPER.dvi" }, // the exact case of the name is not there: the first in order
        { "D:\\Docs\\paper.DVI", "/Docs/paper.DVI" }, // the exact case first
        { "d:/docs/notes.dvi", "/Docs/notes.DVI" },
        { "D:\\DOCS\\PAPER", "/Docs/PAPER.dvi" }, // the default template's %1
        { "D:\\DOCS\\NOTES", "/Docs/notes.DVI" },
        { "D:\\DOCS\\BOOK", "/Docs/book.dvi" }, // the DVI file rather than a file without extension
        { "D:\\DOCS\\PLAIN", "/Docs/plain" }, // no DVI file: the file itself, to be told it is none
        { "D:\\DOCS\\NEW", "/Docs/NEW.dvi" }, // not there yet: as given
        { "D:\\DOCS\\SUB\\..\\PAPER.DVI", "/Docs/PAPER.dvi" },
        { "D:\\MY DOCS\\ÜBER", "/My Docs/Über.dvi" },
        { "D:\\NOWHERE\\PAPER.DVI", "/NOWHERE/PAPER.DVI" },
        { "D:\\DOCS\\REPORT", "/Docs/report.pdf" }, // PDF output
        { "D:\\DOCS\\REPORT.PDF", "/Docs/report.pdf" },
        { "D:\\DOCS\\LATER.PDF", "/Docs/LATER.PDF" }, // not there yet: as given
        { "D:\\DOCS\\DRAFT", "/Docs/draft.pdf" }, // both: the one written last
        { "D:\\DOCS\\THESIS", "/Docs/thesis.dvi" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.argument);
        EXPECT_EQ(FileName::documentFile(QString::fromUtf8(c.argument)), root_ + QString::fromUtf8(c.expected));
    }
}

TEST_F(FileNames, LinuxPathsAbsoluteAndRelative)
{
    QString absolute = root_ + QStringLiteral("/docs/PAPER");
    EXPECT_EQ(FileName::documentFile(absolute), root_ + QStringLiteral("/Docs/PAPER.dvi"));
    QString start = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(root_ + QStringLiteral("/Docs")));
    EXPECT_EQ(FileName::documentFile(QStringLiteral("notes")), root_ + QStringLiteral("/Docs/notes.DVI"));
    EXPECT_EQ(FileName::documentFile(QStringLiteral("sub/../Paper.Dvi")), root_ + QStringLiteral("/Docs/PAPER.dvi"));
    QDir::setCurrent(start);
}

TEST_F(FileNames, TheDriveMap)
{
    // Without OS2_DRIVES: C: is the root, H: the home directory.
    unsetenv("OS2_DRIVES");
    EXPECT_EQ(FileName::documentFile(QStringLiteral("H:\\PAPER")), root_ + QStringLiteral("/Docs/PAPER.dvi"));
    EXPECT_EQ(FileName::linuxPath(QStringLiteral("C:\\")), QStringLiteral("/"));
    EXPECT_EQ(FileName::linuxPath(QStringLiteral("C:\\") + root_.mid(1).replace(u'/', u'\\') + "\\DOCS"),
        root_ + QStringLiteral("/Docs"));
    // A drive that is not mapped: no drive path, the name as given.
    EXPECT_EQ(FileName::linuxPath(QStringLiteral("Q:\\X.DVI")), QStringLiteral("Q:\\X.DVI"));
    // OS2_DRIVES replaces the whole map; entries that are not drives are left out.
    setenv("OS2_DRIVES", qPrintable(QStringLiteral("x,E=relative,D=") + root_), 1);
    EXPECT_EQ(FileName::linuxPath(QStringLiteral("H:\\PAPER")), QStringLiteral("H:\\PAPER"));
    EXPECT_EQ(FileName::linuxPath(QStringLiteral("E:\\PAPER")), QStringLiteral("E:\\PAPER"));
    EXPECT_EQ(FileName::linuxPath(QStringLiteral("D:\\DOCS")), root_ + QStringLiteral("/Docs"));
}

TEST(PaperSize, NamesAndTheSystemDefault)
{
    EXPECT_NEAR(PaperSize::named(QStringLiteral("A4")).width(), 597.50787, 1e-4);
    EXPECT_NEAR(PaperSize::named(QStringLiteral("letter")).height(), 11 * 72.27, 1e-4);
    EXPECT_TRUE(PaperSize::named(QStringLiteral("foolscap")).isEmpty());

    QTemporaryDir dir;
    QString conf = dir.filePath(QStringLiteral("papersize"));
    QFile file(conf);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("# the paper\n\nletter\n");
    file.close();
    unsetenv("PAPERSIZE");
    setenv("PAPERCONF", qPrintable(conf), 1);
    EXPECT_EQ(PaperSize::systemDefault(), PaperSize::named(QStringLiteral("letter")));
    setenv("PAPERSIZE", "a5", 1);
    EXPECT_EQ(PaperSize::systemDefault(), PaperSize::named(QStringLiteral("a5")));
    setenv("PAPERSIZE", "foolscap", 1);
    EXPECT_EQ(PaperSize::systemDefault(), PaperSize::named(QStringLiteral("a4")));
    unsetenv("PAPERSIZE");
    unsetenv("PAPERCONF");
}

} // namespace
