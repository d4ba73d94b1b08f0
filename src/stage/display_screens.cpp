/*
 * Lists the desktop's monitors from Qt's screens and switches an output's display mode through X
 * RandR. changeMode opens its own X connection and looks the output up by name in the server's
 * current screen resources. modeOf picks the output's mode of that size nearest 60 Hz, and the
 * output's CRTC is set to it at its present position and rotation. An X error raised by that
 * request is caught into a static by a handler installed only around it. Each failure returns a
 * sentence for the operator; success returns an empty string.
 */
#include "stage/display_screens.h"

#include <QGuiApplication>
#include <QScreen>
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>
#include <cmath>

namespace {
class SystemScreens : public DisplayScreens {
public:
    // Geometry is in desktop coordinates, so its top-left corner is the monitor's place on the
    // desktop; the primary screen is found by pointer comparison.
    QList<Monitor> monitors() const override
    {
        QList<Monitor> list;
        const QScreen* primary = QGuiApplication::primaryScreen();
        for (const QScreen* screen : QGuiApplication::screens())
            list.append({screen->name(), screen->geometry().width(), screen->geometry().height(),
                         screen == primary, screen->geometry().topLeft()});
        return list;
    }

    bool canChangeMode() const override
    {
        // "xcb" is the name of Qt's X11 platform plugin; on any other platform changeMode returns
        // before touching X.
        return QGuiApplication::platformName() == QLatin1String("xcb");
    }

    QString changeMode(const QString& output, int width, int height) override
    {
        if (!canChangeMode())
            return QStringLiteral("display modes can be changed only on an X11 desktop");
        if (width <= 0 || height <= 0)
            return QStringLiteral("%1x%2 is not a size").arg(width).arg(height);
        Display* display = XOpenDisplay(nullptr);
        if (!display)
            return QStringLiteral("the X display cannot be opened");
        // The connection is closed after change returns, whether or not the mode was set.
        const QString why = change(display, output.toUtf8(), width, height);
        XCloseDisplay(display);
        return why;
    }

private:
    static double refreshRate(const XRRModeInfo& mode)
    {
        // The refresh rate is the pixel clock over the pixels of a whole frame: 148500000 / (2200
        // × 1125) gives 60 Hz. A mode with a zero total gets 0 instead of dividing by zero.
        return mode.hTotal && mode.vTotal ? double(mode.dotClock) / (mode.hTotal * mode.vTotal) : 0;
    }

    // The X server's answer to a request, caught rather than ending the program.
    static inline int s_refusal = 0;
    // Only the last error code is kept; change clears it before the request and reads it after
    // XSync.
    static int catchRefusal(Display*, XErrorEvent* error)
    {
        s_refusal = error->error_code;
        return 0;
    }

    // The mode of this size the output offers, the one nearest 60 Hz; 0 when it has none.
    static RRMode modeOf(const XRRScreenResources* resources, const XRROutputInfo* info, int width,
                         int height)
    {
        RRMode chosen = 0;
        double nearest = 1e9;
        // The output lists only mode ids, so each one is looked up in the resources' mode table
        // for its size and timing. With 1920x1080 at 50 Hz and 59.94 Hz the distances are 10 and
        // 0.06, so 59.94 wins; on a tie the first one found stays.
        for (int m = 0; m < info->nmode; ++m)
            for (int k = 0; k < resources->nmode; ++k) {
                const XRRModeInfo& mode = resources->modes[k];
                if (mode.id != info->modes[m] || int(mode.width) != width ||
                    int(mode.height) != height)
                    continue;
                const double distance = std::abs(refreshRate(mode) - 60);
                if (distance < nearest) {
                    nearest = distance;
                    chosen = mode.id;
                }
            }
        return chosen;
    }

    // The test: the output exists, is driven by a CRTC and offers a mode of that size; only
    // then the CRTC is set to it, keeping its place and rotation.
    static QString change(Display* display, const QByteArray& name, int width, int height)
    {
        const Window root = DefaultRootWindow(display);
        XRRScreenResources* resources = XRRGetScreenResourcesCurrent(display, root);
        if (!resources)
            return QStringLiteral("the X server does not list its screens (RandR)");
        // Remains the answer when no output carries this name.
        QString why = QStringLiteral("there is no screen output %1").arg(QString::fromUtf8(name));
        for (int i = 0; i < resources->noutput; ++i) {
            XRROutputInfo* info = XRRGetOutputInfo(display, resources, resources->outputs[i]);
            if (!info)
                continue;
            if (name == info->name) {
                const RRMode chosen = modeOf(resources, info, width, height);
                // An output without a CRTC, or whose CRTC info cannot be read, gets the "not
                // switched on" answer.
                XRRCrtcInfo* crtc =
                    info->crtc ? XRRGetCrtcInfo(display, resources, info->crtc) : nullptr;
                if (!crtc) {
                    why = QStringLiteral("%1 is not switched on").arg(QString::fromUtf8(name));
                } else if (!chosen) {
                    why = QStringLiteral("%1 offers no %2x%3 mode")
                              .arg(QString::fromUtf8(name))
                              .arg(width)
                              .arg(height);
                } else {
                    // The CRTC is configured with this single output.
                    RROutput outputs[] = {resources->outputs[i]};
                    s_refusal = 0;
                    // The handler is swapped in around this request alone. XSync makes the server
                    // process it and deliver any error before the previous handler returns;
                    // without it, the error could reach that handler later.
                    const auto previous = XSetErrorHandler(catchRefusal);
                    const Status status =
                        XRRSetCrtcConfig(display, resources, info->crtc, CurrentTime, crtc->x,
                                         crtc->y, chosen, crtc->rotation, outputs, 1);
                    XSync(display, False);
                    XSetErrorHandler(previous);
                    // A caught error outranks the returned status, and the answer carries the
                    // server's error text and the screen's current total size.
                    if (s_refusal) {
                        char text[256] = {};
                        XGetErrorText(display, s_refusal, text, sizeof text);
                        why = QStringLiteral("the X server refused %1x%2 on %3 (%4) with a "
                                             "screen area of %5x%6")
                                  .arg(width)
                                  .arg(height)
                                  .arg(QString::fromUtf8(name), QString::fromLocal8Bit(text))
                                  .arg(DisplayWidth(display, DefaultScreen(display)))
                                  .arg(DisplayHeight(display, DefaultScreen(display)));
                    } else if (status != RRSetConfigSuccess) {
                        why = QStringLiteral("the X server refused %1x%2 on %3")
                                  .arg(width)
                                  .arg(height)
                                  .arg(QString::fromUtf8(name));
                    } else {
                        why.clear();
                    }
                }
                // Only the first output with this name is tried; its info is freed here before the
                // loop ends, and every other output's info is freed at the loop's end.
                if (crtc)
                    XRRFreeCrtcInfo(crtc);
                XRRFreeOutputInfo(info);
                break;
            }
            XRRFreeOutputInfo(info);
        }
        XRRFreeScreenResources(resources);
        return why;
    }
};
} // namespace

std::unique_ptr<DisplayScreens> systemDisplayScreens()
{
    return std::make_unique<SystemScreens>();
}
