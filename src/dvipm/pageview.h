// SPDX-License-Identifier: GPL-2.0-or-later
// The pages on a grey desk, in a scrolling view; or a message where there is
// no page to show. Continuous, the pages stand one under the other and are
// scrolled as one; else one page is shown, and the wheel turning past its
// end turns to the next one, past its top to the one before. With Ctrl the
// wheel zooms.
//
// Each page is painted from its image as far as it is in view, at its size
// on the screen: an image drawn at the screen's device pixel ratio is sharp,
// and one drawn smaller (a page too large for one image) is stretched. A
// page without an image is a white sheet of its size. Dark, the images'
// pixels are inverted, and so are the sheets.
//
// Places on a page are in TeX points (72.27 to the inch) from the paper's
// top left corner, pages counted from 1.
#pragma once

#include <QFrame>
#include <QHash>
#include <QImage>
#include <QList>
#include <QRectF>
#include <QScrollArea>
#include <QTimer>

#include <optional>
#include <utility>

class PageView : public QScrollArea {
    Q_OBJECT

public:
    // The desk around the pages, on each side, and between two pages.
    static constexpr int margin = 12;

    // What is drawn over a page: find's hits (the current one stronger)
    // and the text selected.
    struct Marks {
        QList<QRectF> hits;
        QList<QRectF> current;
        QList<QRectF> selection;
    };

    explicit PageView(QWidget* parent = nullptr);

    // The document's pages: the size of each on paper (TeX points) and on
    // the screen (logical pixels). Keeps the images of the pages that are
    // still there, and the scroll position.
    void setPages(const QList<QSizeF>& paper, const QList<QSize>& sizes);
    int pageCount() const { return static_cast<int>(paper_.size()); }
    // Keeps the place in view; the page shown alone is setSinglePage's.
    void setContinuous(bool continuous);
    bool continuous() const { return continuous_; }
    // The page shown alone when not continuous.
    void setSinglePage(int page);
    void setDark(bool dark);
    bool dark() const { return dark_; }

    // The page's image (as drawn, not inverted), or null to let it go.
    void setImage(int page, const QImage& image);
    // Lets go of the images of the pages outside first..last.
    void keepImages(int first, int last);
    // The image shown of page, inverted when dark; null when it has none.
    QImage image(int page) const;
    int imageCount() const { return static_cast<int>(images_.size()); }

    void showMessage(const QString& message);
    // The page in view has its image.
    bool showsPage() const;
    // The image of the page in view, as image() does.
    QImage page() const { return image(pageInView()); }
    // The size a page is shown at, in logical pixels.
    QSize pageSize(int page) const;

    // The page in view: the topmost one that shows at least half of what
    // it could show; the page shown when not continuous; 0 without pages.
    int pageInView() const;
    // The first and the last page in view, at least in part.
    std::pair<int, int> pagesInView() const;

    // Where a point of the viewport is on a page; nothing on the desk. And
    // back, for any point of a page that is laid out (the page shown when
    // not continuous). The one place where view and page coordinates meet.
    std::optional<std::pair<int, QPointF>> pagePoint(QPoint viewportPoint) const;
    QPoint viewportPoint(int page, QPointF at) const;
    // The top left of the viewport as a point of the page at the top of it,
    // which may lie beside or above the paper; and scrolls that point there.
    std::pair<int, QPointF> topLeft() const;
    void scrollTo(int page, QPointF at);
    // Scrolls as little as shows box on page (or as much as fits).
    void ensureShown(int page, QRectF box);

    // Marks a place on a page for a moment.
    void mark(int page, QRectF place);
    // Kept when a page's image is let go, until cleared.
    void setMarks(int page, const Marks& marks);
    void clearMarks();
    // The pointer over a link; off the pages it is the arrow again.
    void setPointingHand(bool pointing);

signals:
    // The pages in view changed: scrolled, laid out again or resized.
    void scrolled();
    void pastEnd();
    void pastTop();
    void zoomIn();
    void zoomOut();
    // The left button on a page, and moved while held (to: the pointer
    // clamped to the page pressed), and let go; moved without a button.
    void pressed(int page, QPointF at, Qt::KeyboardModifiers modifiers);
    void dragged(int page, QPointF from, QPointF to);
    void released(int page, QPointF at, bool moved);
    void hovered(int page, QPointF at);

protected:
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    class Sheet;
    friend class Sheet;
    // Where a page laid out is on the sheet.
    struct Slot {
        int page;
        QRect rect;
    };
    // Lays the pages out again, with place (a page and a point on it) at
    // the top left of the view.
    void layOut(std::optional<std::pair<int, QPointF>> place = std::nullopt);
    const Slot* slotOf(int page) const;
    // The slots that meet the rows top..bottom of the sheet.
    std::pair<qsizetype, qsizetype> slotsIn(int top, int bottom) const;
    QPointF toPaper(const Slot& slot, QPointF sheetPoint) const;
    QPointF toSheet(const Slot& slot, QPointF at) const;

    Sheet* sheet_; // owned by the scroll area
    QString message_;
    QList<QSizeF> paper_;
    QList<QSize> sizes_;
    QList<Slot> slots_;
    QHash<int, QImage> images_;
    QHash<int, Marks> marks_;
    bool continuous_ = true;
    bool dark_ = false;
    int single_ = 1;
    bool layingOut_ = false;
    // The press of the left button on a page, while it is held.
    struct Press {
        int page;
        QPointF at;
        QPoint where;
        bool moved = false;
    };
    std::optional<Press> press_;
    QFrame* mark_; // on the sheet
    QTimer markTime_;
};
