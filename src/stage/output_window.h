#pragma once

#include <QImage>
#include <QWidget>

#include <future>

class VideoSurface;

// A borderless output window of the stage: the background (`playout0`) or the video surface
// of layer A (`playout`) or B (`playoutB`). Placed by desktop position and size only; the
// pointer is invisible over it. A layer window hosts the player's video surface.
class OutputWindow : public QWidget {
    Q_OBJECT
public:
    enum class Role { Background, LayerA, LayerB };
    explicit OutputWindow(Role role);

    Role role() const { return m_role; }
    // The layer's video surface; null for the background.
    VideoSurface* surface() const { return m_surface; }

    // A colour 0x00BBGGRR where no picture is drawn.
    void setColour(unsigned colour);
    QColor colour() const { return m_colour; }
    // The background's picture, stretched to the window; an empty image for none.
    void setPicture(const QImage& picture);
    // The layer drops the player's last picture or its test pattern and shows its own colour.
    void showOwnColour();
    // An image of the window's size for the next test pattern. A new image of a large layer
    // costs the first touch of each of its pages (some 100 ms at 3840x2160 on a virtual
    // machine), so a layer on the stage keeps one made ahead on a thread of its own.
    QImage takePatternCanvas();
    // A test pattern drawn at the window's size; the layer shows while it does.
    void showPattern(const QImage& pattern);
    // The pattern is still what the layer shows (no player's picture or colour replaced it).
    bool showsPattern() const;
    // Restricts the visible area to a mask shape (see stage_mask.h).
    void applyMask(int shape, int sides);
    // The area the stage's mask leaves (empty: the whole window).
    QRegion stageMask() const { return m_stageMask; }

    // Whether the stage and the mix want the window shown. A layer that holds no picture
    // is not seen all the same, so that an empty channel never hides the layer beneath it;
    // it appears when something is loaded or drawn into it. The background shows as asked.
    // An empty layer coming on the stage is put on the screen cut to nothing, so that the
    // first thing that comes into it shows without waiting for the window system to put a
    // new window on the screen.
    void setOnStage(bool shown);
    bool onStage() const { return m_onStage; }
    // Whether the audience sees the window: on stage and, for a layer, something in it.
    bool isSeen() const { return isVisible() && !m_cut; }
    // The X server has been given the layer's image to read while the layer is cut to nothing.
    // The server maps the image (shared memory) into its own address space and pays a page
    // fault at its first read of each page: some 70 ms for a 3840x2160 layer on a virtual
    // machine, which the first pattern or clip would otherwise wait for. A window cut to
    // nothing is never read, so the layer has its image read once it has been painted.
    bool imageReadAhead() const { return m_imageReadAheadSize == size(); }
    // Something is loaded into the layer: a clip.
    void setHoldsPicture(bool holds);
    bool holdsPicture() const { return m_holdsPicture; }
    // A live input (1 or 2) is routed to the layer; the layer shows while one is.
    void setShowsLiveInput(int input, bool shows);
    bool showsLiveInput() const { return m_liveInputs != 0; }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool holdsSomething() const;
    void updateVisibility();
    void prepareCanvas();
    void haveImageReadAhead();

    Role m_role;
    bool m_onStage = false;
    bool m_holdsPicture = false;
    bool m_holdsPattern = false;
    int m_liveInputs = 0; // a bit per live input routed here
    bool m_cut = false;   // cut to nothing by its mask until something comes into it
    QRegion m_stageMask;
    QSize m_imageReadAheadSize;
    qint64 m_patternKey = 0;
    QColor m_colour = Qt::black;
    QImage m_picture;
    VideoSurface* m_surface = nullptr;
    std::future<QImage> m_nextCanvas; // made on its own thread, taken on this one
};
