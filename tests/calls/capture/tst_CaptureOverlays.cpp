// The call window's native window types: the screen and foreign-window overlays and the
// full-screen-capable root. Run under a virtual X server with two screens (see CMakeLists.txt);
// the cases that need the second screen skip without it.

#include "calls/ForeignWindowOverlay.h"
#include "calls/FullScreenableWindow.h"
#include "calls/ScreenOverlay.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSignalSpy>
#include <QtTest>

namespace {

// A foreign window whose state the test sets; records where the overlay was stacked.
class FakeTracker : public ForeignWindowTracker
{
public:
    // The overlay takes the tracker by unique_ptr, so the test keeps this struct itself and can
    // still change it, or read its counters, after the hand-over.
    struct State
    {
        quint64 window = 0; // the one window that exists
        bool visible = true;
        bool boundsKnown = true;
        QRect bounds; // left, top and size of the frame
        int boundsQueries = 0;
        QList<quint64> stackedBelow;
    };

    explicit FakeTracker(State *state)
        : m_state(state)
    { }
    bool exists(quint64 id) const override { return id != 0 && id == m_state->window; }
    bool isVisible(quint64) const override { return m_state->visible; }
    // The query is counted even when it fails, and *bounds is then left untouched.
    bool frameBounds(quint64, QRect *bounds) const override
    {
        ++m_state->boundsQueries;
        if (!m_state->boundsKnown)
            return false;
        *bounds = m_state->bounds;
        return true;
    }
    // Nothing is restacked. Each call adds one entry, so the size of the list tells how often the
    // overlay was placed.
    void stackBelow(QWindow *, quint64 id) override { m_state->stackedBelow << id; }

private:
    State *m_state;
};

// The frame as left, top, right, bottom.
QRect frameFromEdges(int left, int top, int right, int bottom)
{
    // right and bottom lie one past the last pixel, unlike QRect::right(). Edges 100, 200, 900,
    // 800 give an 800x600 rectangle whose QRect::right() is 899.
    return QRect(left, top, right - left, bottom - top);
}

} // namespace

class tst_CaptureOverlays : public QObject
{
    Q_OBJECT

private slots:
    void screenOverlayStartsOverPrimary();
    void screenIndexFitsThatScreen();
    void screenIndexOutsideMovesNothing_data();
    void screenIndexOutsideMovesNothing();
    void foreignOverlayFramesFollowedWindow();
    void foreignOverlayHides_data();
    void foreignOverlayHides();
    void sameForeignIdRepositionsSilently();
    void fullScreenableWindowNeverActuallyFullScreen();
};

void tst_CaptureOverlays::screenOverlayStartsOverPrimary()
{
    ScreenOverlay overlay;
    // The index is still -1 although the window already covers the primary screen, so -1 means
    // that no index was set yet.
    QCOMPARE(overlay.screenIndex(), -1);
    QCOMPARE(overlay.flags(),
        Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowTransparentForInput
            | Qt::WindowDoesNotAcceptFocus);
    QCOMPARE(overlay.opacity(), 0.8);
    QCOMPARE(overlay.screen(), QGuiApplication::primaryScreen());
    QCOMPARE(overlay.geometry(), QGuiApplication::primaryScreen()->geometry());
}

void tst_CaptureOverlays::screenIndexFitsThatScreen()
{
    const QList<QScreen *> screens = QGuiApplication::screens();
    // With a single screen last is 0, which still differs from the initial -1, so the signal is
    // expected there too.
    const int last = screens.size() - 1;
    ScreenOverlay overlay;
    QSignalSpy changed(&overlay, &ScreenOverlay::screenIndexChanged);

    overlay.setScreenIndex(last);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(overlay.screenIndex(), last);
    QCOMPARE(overlay.screen(), screens.at(last));
    QCOMPARE(overlay.geometry(), screens.at(last)->geometry());

    // The same index again refits the window (as after a resolution change), unannounced.
    overlay.setGeometry(5, 6, 70, 80);
    // The rectangle set by hand makes the refit visible. Without it the geometry would match even
    // if the call did nothing.
    overlay.setScreenIndex(last);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(overlay.geometry(), screens.at(last)->geometry());
    // Skipped only here, so that the checks above also run on one screen.
    if (screens.size() < 2)
        QSKIP("one screen only: moving to a second screen is untested");

    overlay.setScreenIndex(0);
    QCOMPARE(changed.count(), 2);
    QCOMPARE(overlay.screen(), screens.at(0));
    QCOMPARE(overlay.geometry(), screens.at(0)->geometry());
}

void tst_CaptureOverlays::screenIndexOutsideMovesNothing_data()
{
    QTest::addColumn<int>("index");
    // Valid indexes end at size - 1, so the size itself is the first one outside.
    QTest::newRow("number of screens") << QGuiApplication::screens().size();
    QTest::newRow("far past the end") << 1000;
    // Not -1, because that is the starting index and setting it would be no change to announce.
    QTest::newRow("negative") << -2;
}

void tst_CaptureOverlays::screenIndexOutsideMovesNothing()
{
    QFETCH(int, index);
    ScreenOverlay overlay;
    // A rectangle that fits no screen, so any move to one would show in the last comparison.
    overlay.setGeometry(11, 12, 130, 140);
    QSignalSpy changed(&overlay, &ScreenOverlay::screenIndexChanged);
    overlay.setScreenIndex(index);
    QCOMPARE(changed.count(), 1);
    // The index is stored and announced as given even though no screen has it; only the geometry
    // stays.
    QCOMPARE(overlay.screenIndex(), index);
    QCOMPARE(overlay.geometry(), QRect(11, 12, 130, 140));
}

void tst_CaptureOverlays::foreignOverlayFramesFollowedWindow()
{
    ForeignWindowOverlay overlay;
    QCOMPARE(overlay.flags(),
        Qt::FramelessWindowHint | Qt::WindowTransparentForInput | Qt::WindowDoesNotAcceptFocus);
    QCOMPARE(overlay.opacity(), 0.8);
    // Until a window is followed the overlay is a single pixel at the origin.
    QCOMPARE(overlay.geometry(), QRect(0, 0, 1, 1));
    QCOMPARE(overlay.foreignWindowId(), qulonglong(0));

    FakeTracker::State state;
    state.window = 0x2a0001;
    state.bounds = frameFromEdges(100, 200, 900, 800);
    overlay.setTracker(std::make_unique<FakeTracker>(&state));
    QSignalSpy changed(&overlay, &ForeignWindowOverlay::foreignWindowIdChanged);
    // Setting the id does everything at once: it announces, places, shows and stacks. The 800x600
    // frame at 100, 200 gets 6 pixels more on each side, hence 94, 194 and 812x612.
    overlay.setForeignWindowId(0x2a0001);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(overlay.geometry(), QRect(94, 194, 812, 612));
    QVERIFY(overlay.isVisible());
    QCOMPARE(state.stackedBelow, QList<quint64>({ 0x2a0001 }));

    // It follows the window as it moves, at the next update.
    state.bounds = frameFromEdges(-50, 0, 250, 100);
    // The frame is now 300x100 at -50, 0, so the overlay goes to -56, -6 with 312x112; negative
    // positions are not clamped. Each placement also stacks again, which makes two entries.
    overlay.updatePosition();
    QCOMPARE(overlay.geometry(), QRect(-56, -6, 312, 112));
    QCOMPARE(state.stackedBelow.size(), 2);
}

void tst_CaptureOverlays::foreignOverlayHides_data()
{
    QTest::addColumn<bool>("withTracker");
    QTest::addColumn<bool>("exists");
    QTest::addColumn<bool>("visible");
    QTest::addColumn<bool>("boundsKnown");
    // Each row switches off one of the four conditions for following a window and leaves the other
    // three on.
    QTest::newRow("no window is known here") << false << true << true << true;
    QTest::newRow("window closed") << true << false << true << true;
    QTest::newRow("window hidden") << true << true << false << true;
    QTest::newRow("frame cannot be told") << true << true << true << false;
}

void tst_CaptureOverlays::foreignOverlayHides()
{
    QFETCH(bool, withTracker);
    QFETCH(bool, exists);
    QFETCH(bool, visible);
    QFETCH(bool, boundsKnown);
    ForeignWindowOverlay overlay;
    FakeTracker::State state;
    state.window = 77;
    state.bounds = frameFromEdges(100, 200, 900, 800);
    overlay.setTracker(std::make_unique<FakeTracker>(&state));
    overlay.setForeignWindowId(77);
    // The overlay must be showing first, or the hiding below would prove nothing.
    QVERIFY(overlay.isVisible());
    const QRect placed = overlay.geometry();

    if (!withTracker)
        overlay.setTracker(nullptr);
    // The overlay still follows 77, so with 78 as the only window exists() answers false.
    if (!exists)
        state.window = 78;
    state.visible = visible;
    state.boundsKnown = boundsKnown;
    overlay.updatePosition();
    QVERIFY(!overlay.isVisible());
    // Hiding neither moves nor restacks the overlay: the one entry is from the first placement.
    QCOMPARE(overlay.geometry(), placed);
    QCOMPARE(state.stackedBelow.size(), 1);

    // Back in place once the window can be followed again.
    if (!withTracker)
        overlay.setTracker(std::make_unique<FakeTracker>(&state));
    // Assigned in place, so the tracker's pointer sees the new values. The counters start from
    // zero again, and the 10x10 frame gives 22x22 at -6, -6.
    state = FakeTracker::State { 77, true, true, frameFromEdges(0, 0, 10, 10), 0, {} };
    overlay.updatePosition();
    QVERIFY(overlay.isVisible());
    QCOMPARE(overlay.geometry(), QRect(-6, -6, 22, 22));
}

void tst_CaptureOverlays::sameForeignIdRepositionsSilently()
{
    ForeignWindowOverlay overlay;
    FakeTracker::State state;
    state.window = 5;
    state.bounds = frameFromEdges(10, 20, 30, 40);
    overlay.setTracker(std::make_unique<FakeTracker>(&state));
    overlay.setForeignWindowId(5);
    // Created after the first id was set, so it counts only what the later calls announce.
    QSignalSpy changed(&overlay, &ForeignWindowOverlay::foreignWindowIdChanged);
    state.bounds = frameFromEdges(300, 300, 400, 350);
    overlay.setForeignWindowId(5);
    QCOMPARE(changed.count(), 0);
    // One query for each of the two calls with id 5: the second was not dropped as unchanged. The
    // 100x50 frame becomes 112x62 at 294, 294.
    QCOMPARE(state.boundsQueries, 2);
    QCOMPARE(overlay.geometry(), QRect(294, 294, 112, 62));

    // Following nothing (0) hides it, announced.
    overlay.setForeignWindowId(0);
    QCOMPARE(changed.count(), 1);
    QVERIFY(!overlay.isVisible());
}

void tst_CaptureOverlays::fullScreenableWindowNeverActuallyFullScreen()
{
    // A plain window supplies the platform's default flags, so the comparison shows that the
    // button hint is all that was added.
    QWindow plain;
    FullScreenableWindow window;
    QCOMPARE(window.flags(), plain.flags() | Qt::WindowFullscreenButtonHint);
    QCOMPARE(window.property("actuallyFullScreen"), QVariant(false));
    QSignalSpy changed(&window, &FullScreenableWindow::actuallyFullScreenChanged);
    window.showFullScreen();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The window state does report full screen, while actuallyFullScreen stays false during it and
    // after the return to normal, without a signal.
    QCOMPARE(window.windowState(), Qt::WindowFullScreen);
    QVERIFY(!window.actuallyFullScreen());
    window.showNormal();
    QVERIFY(!window.actuallyFullScreen());
    QCOMPARE(changed.count(), 0);
}

QTEST_MAIN(tst_CaptureOverlays)
#include "tst_CaptureOverlays.moc"
