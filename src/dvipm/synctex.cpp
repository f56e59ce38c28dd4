// SPDX-License-Identifier: GPL-2.0-or-later
#include "synctex.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <synctex_parser.h>

// Answers lookups in both directions, from a point on a page to a source line and from a source
// line to its boxes, through one cached parser handle. Each query calls load() first, which finds
// the data file and parses it again when its name or modification time has changed. The results of
// a query stay inside the handle and are fetched from it one by one, so one query's results must
// be read before the next query starts. Scanner owns the handle and cannot be copied, since a copy
// would free it a second time.
struct SyncTex::Scanner {
    explicit Scanner(synctex_scanner_p s)
        : scanner(s)
    {
    }
    Scanner(const Scanner&) = delete;
    Scanner& operator=(const Scanner&) = delete;
    ~Scanner() { synctex_scanner_free(scanner); }
    synctex_scanner_p scanner;
};

SyncTex::SyncTex() = default;
// Defined here, where Scanner is complete; unique_ptr cannot delete the type the header only
// declares.
SyncTex::~SyncTex() = default;

void SyncTex::setOutput(const QString& output)
{
    if (output == output_)
        return;
    output_ = output;
    scanner_.reset();
    dataFile_.clear();
}

bool SyncTex::hasData()
{
    return load();
}

// The data as it is now on disk; TeX writes it once its run is done, under
// one of two names.
bool SyncTex::load()
{
    if (output_.isEmpty())
        return false;
    QFileInfo output(output_);
    // Only the last suffix goes: /w/a.b.dvi leads to /w/a.b.synctex.gz.
    QString base = output.absolutePath() + u'/' + output.completeBaseName();
    QString dataFile;
    for (const QString& name : { base + QStringLiteral(".synctex.gz"), base + QStringLiteral(".synctex") })
        if (QFileInfo(name).isFile()) {
            dataFile = name;
            break;
        }
    if (dataFile.isEmpty()) {
        scanner_.reset();
        return false;
    }
    QDateTime time = QFileInfo(dataFile).lastModified();
    if (scanner_ && dataFile == dataFile_ && time == dataTime_)
        return true;
    // Dropped before parsing, so that a failure leaves no old data behind and the next call tries
    // again.
    scanner_.reset();
    synctex_scanner_p scanner
        = synctex_scanner_new_with_output_file(QFile::encodeName(output_).constData(), nullptr, 1);
    if (!scanner)
        return false;
    scanner_ = std::make_unique<Scanner>(scanner);
    dataFile_ = dataFile;
    dataTime_ = time;
    return true;
}

QString SyncTex::absolute(const char* recorded) const
{
    QString name = QFile::decodeName(recorded);
    // With /w/main.dvi as output, "./ch/../a.tex" becomes /w/a.tex; a name that is absolute
    // already keeps its directory. Symbolic links are not resolved.
    return QDir::cleanPath(QFileInfo(output_).absoluteDir().absoluteFilePath(name));
}

std::optional<SourcePlace> SyncTex::sourceAt(int page, QPointF point)
{
    if (!load() || synctex_edit_query(scanner_->scanner, page, float(point.x()), float(point.y())) <= 0)
        return std::nullopt;
    synctex_node_p node = synctex_scanner_next_result(scanner_->scanner);
    if (!node)
        return std::nullopt;
    const char* name = synctex_scanner_get_name(scanner_->scanner, synctex_node_tag(node));
    if (!name || synctex_node_line(node) < 1)
        return std::nullopt;
    // A negative column, SyncTeX's way of saying unknown, becomes the 0 that SourcePlace uses.
    return SourcePlace { absolute(name), synctex_node_line(node), std::max(synctex_node_column(node), 0) };
}

std::optional<PagePlace> SyncTex::pageOf(const QString& source, int line, int column)
{
    if (!load())
        return std::nullopt;
    // The name as TeX recorded it ("./chapter.tex", or a path with "."
    // parts) for the file the editor names, whichever way it names it.
    QString wanted = absolute(QFile::encodeName(source).constData());
    QByteArray recorded = QFile::encodeName(source);
    // Inputs are tagged 1, 2, ... in the order TeX read them.
    for (int tag = 1;; ++tag) {
        const char* name = synctex_scanner_get_name(scanner_->scanner, tag);
        if (!name)
            break;
        if (absolute(name) == wanted) {
            // The query is given the recorded spelling, not the editor's; when no input matches,
            // the name goes in as it came.
            recorded = name;
            break;
        }
    }
    if (synctex_display_query(scanner_->scanner, recorded.constData(), line, column > 0 ? column : -1, 0) <= 0)
        return std::nullopt;
    // The boxes of the first page the line is on.
    PagePlace place;
    while (synctex_node_p node = synctex_scanner_next_result(scanner_->scanner)) {
        if (place.page == 0)
            place.page = synctex_node_page(node);
        // With results on pages 4, 4 and 5, only the two boxes on page 4 are joined.
        if (synctex_node_page(node) != place.page)
            continue;
        // v is the baseline and grows downwards, so the top is v less the height: v 100, height 7
        // and depth 2 give a box from 93, 9 high.
        QRectF box(synctex_node_box_visible_h(node),
            synctex_node_box_visible_v(node) - synctex_node_box_visible_height(node),
            synctex_node_box_visible_width(node),
            synctex_node_box_visible_height(node) + synctex_node_box_visible_depth(node));
        place.box = place.box.isNull() ? box : place.box.united(box);
    }
    if (place.page == 0)
        return std::nullopt;
    return place;
}
