#include "stage/output_window.h"

#include "media/thread_rank.h"
#include "shared/bgr_colour.h"
#include "shared/window_system.h"
#include "stage/stage_mask.h"
#include "stage/video_surface.h"

#include <QBackingStore>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

#include <system_error>

OutputWindow::OutputWindow(Role role)
    : QWidget(nullptr)
    , m_role(role)
{
    Qt::WindowFlags flags = Qt::Window | Qt::FramelessWindowHint;
    switch (role) {
    case Role::Background:
        setObjectName("playout0");
        setWindowTitle("PlayOut");
        break;
    case Role::LayerA:
        setObjectName("playout");
        setWindowTitle("playout");
        flags |= Qt::WindowStaysOnTopHint;
        break;
    case Role::LayerB:
        setObjectName("playoutB");
        setWindowTitle("Playout B");
        flags |= Qt::WindowStaysOnTopHint;
        break;
    }
    setWindowFlags(flags);
    setCursor(Qt::BlankCursor);
    if (role != Role::Background) {
        m_surface = new VideoSurface(this);
        m_surface->setCursor(Qt::BlankCursor);
        m_surface->installEventFilter(this);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(m_surface);
    }
}

void OutputWindow::setColour(unsigned colour)
{
    m_colour = bgrColour(colour);
    // A test pattern stays until "TAKE" draws it again in the new geometry: the layer is
    // not taken off the screen in between.
    if (showsPattern())
        update();
    else
        showOwnColour();
}

void OutputWindow::showOwnColour()
{
    if (m_surface)
        m_surface->clear(m_colour);
    if (m_holdsPattern) {
        m_holdsPattern = false;
        updateVisibility();
    }
    update();
}

QImage OutputWindow::takePatternCanvas()
{
    QImage canvas;
    if (m_nextCanvas.valid() &&
        m_nextCanvas.wait_for(std::chrono::seconds(0)) == std::future_status::ready)
        canvas = m_nextCanvas.get();
    if (canvas.size() != size())
        canvas = QImage(size(), QImage::Format_RGB32);
    prepareCanvas();
    return canvas;
}

void OutputWindow::prepareCanvas()
{
    // One being made is taken first (or left if the layer's size has changed since).
    if (m_role == Role::Background || m_nextCanvas.valid())
        return;
    try {
        m_nextCanvas = std::async(std::launch::async, [size = size()] {
            runAsIdleWork("pattern canvas"); // nothing waits for it
            QImage canvas(size, QImage::Format_RGB32);
            canvas.fill(Qt::black); // every page touched here rather than at the click
            return canvas;
        });
    } catch (const std::system_error&) {
        // No thread to spare: the next pattern makes its image itself.
    }
}

void OutputWindow::showPattern(const QImage& pattern)
{
    if (!m_surface)
        return;
    m_surface->present(pattern, pattern.rect(), m_colour);
    m_patternKey = pattern.cacheKey();
    m_holdsPattern = true;
    updateVisibility();
}

bool OutputWindow::showsPattern() const
{
    return m_holdsPattern && m_surface->picture().cacheKey() == m_patternKey;
}

void OutputWindow::setPicture(const QImage& picture)
{
    m_picture = picture;
    update();
}

void OutputWindow::applyMask(int shape, int sides)
{
    m_stageMask = maskRegion(size(), shape, sides);
    if (m_stageMask == QRegion(rect()))
        m_stageMask = QRegion(); // the whole window: not cut at all
    if (!m_cut)
        setMask(m_stageMask);
    update();
}

void OutputWindow::setOnStage(bool shown)
{
    // An empty layer coming on the stage goes on the screen cut to nothing, ready for what
    // comes into it. Only a window not on the screen is cut: a compositor may go on showing
    // a window on the screen whose shape changes to nothing.
    if (shown && !m_onStage && m_role != Role::Background && !holdsSomething() && !isVisible()) {
        static const QRegion nothing(-2, -2, 1, 1); // outside the window
        setMask(nothing);
        m_cut = true;
    }
    // Once the stage has placed the layer, so that the image has the layer's size.
    if (shown && !m_onStage)
        QTimer::singleShot(0, this, &OutputWindow::prepareCanvas);
    m_onStage = shown;
    updateVisibility();
}

void OutputWindow::setHoldsPicture(bool holds)
{
    m_holdsPicture = holds;
    updateVisibility();
}

void OutputWindow::setShowsLiveInput(int input, bool shows)
{
    m_liveInputs = shows ? m_liveInputs | input : m_liveInputs & ~input;
    updateVisibility();
}

bool OutputWindow::holdsSomething() const
{
    return m_holdsPicture || m_holdsPattern || m_liveInputs != 0;
}

void OutputWindow::updateVisibility()
{
    const bool wasSeen = isSeen();
    if (m_cut && holdsSomething()) {
        setMask(m_stageMask);
        m_cut = false;
    }
    setVisible(m_onStage && (m_role == Role::Background || holdsSomething() || m_cut));
    // A layer seen now comes in front, as a window just put on the screen would.
    if (m_role != Role::Background && isSeen() && !wasSeen)
        raise();
}

void OutputWindow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (m_picture.isNull())
        painter.fillRect(rect(), m_colour);
    else
        painter.drawImage(rect(), m_picture);
}

bool OutputWindow::eventFilter(QObject* watched, QEvent* event)
{
    // The layer is being painted (and sent to the X server, which shows none of it).
    if (watched == m_surface && event->type() == QEvent::Paint && m_cut && !imageReadAhead())
        QTimer::singleShot(0, this, &OutputWindow::haveImageReadAhead);
    return false;
}

void OutputWindow::haveImageReadAhead()
{
    QBackingStore* image = backingStore();
    if (!m_cut || !image || imageReadAhead())
        return;
    // A scroll by nothing changes nothing on the layer. On X11 the backing store copies what
    // was painted from the shared memory into its pixmap on the server to scroll it there:
    // the server reads every page of the image.
    image->scroll(rect(), 0, 0);
    flushWindowSystem();
    m_imageReadAheadSize = size();
}
