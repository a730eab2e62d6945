// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <deque>

#include "host/screen_saver.h"

namespace velmora {

namespace {

// Runs the screen saver host against a fake that plays both its platform and its session, which is
// why the same object is passed twice to the constructor. The fake's flags and queued cursor
// positions script what the host is told, while its counters and stored handles record what the
// host did. A test sets flags and callbacks, calls Loaded with the command-line arguments, which
// choose the mode, and may then send input through TryClose, PollCursor or a Hooked call. The
// counters are compared at the end, so a repeated action shows as well as a missing one.
class FakePlatform : public SaverPlatform, public SaverSession {
public:
    bool mutexFree = true;
    bool embedOk = true;
    bool passwordOn = false;
    std::optional<bool> password;  // nullopt: component missing
    // Positions are handed out one per cursorPos call. Once the queue is empty the last one
    // repeats, and with nothing ever queued the pointer rests at 0,0.
    std::deque<std::pair<int, int>> cursor;
    std::pair<int, int> last{0, 0};
    int cursorShows = 0, cursorHides = 0, closes = 0, quits = 0, verifies = 0, timerStarts = 0, timerStops = 0;
    bool fullScreen = false;
    std::int64_t embeddedIn = 0, passwordParent = -1;
    // Runs inside verifyPassword before the answer is returned, so a test can send input while the
    // check is still under way.
    std::function<void()> duringVerify;

    bool createInstanceLock(const std::string& name) override {
        EXPECT_EQ(name, "GLStage::ScreenSaver");
        // False tells the host that another instance already holds the lock.
        return mutexFree;
    }
    void showCursor(bool show) override { (show ? cursorShows : cursorHides)++; }
    std::pair<int, int> cursorPos() override {
        if (!cursor.empty()) {
            last = cursor.front();
            cursor.pop_front();
        }
        return last;
    }
    bool embedInto(std::int64_t w) override {
        embeddedIn = w;
        return embedOk;
    }
    void makeFullScreenTopMost() override { fullScreen = true; }
    void startCursorTimer(int ms) override {
        // Fixes the polling interval for every test that enters run mode.
        EXPECT_EQ(ms, 500);
        ++timerStarts;
    }
    void stopCursorTimer() override { ++timerStops; }
    void closeMainWindow() override { ++closes; }
    void requestQuit() override { ++quits; }
    bool passwordRequired() override { return passwordOn; }
    std::optional<bool> verifyPassword() override {
        // Counted before the callback runs, so a verification started from within another one
        // would show as a second count.
        ++verifies;
        if (duringVerify) duringVerify();
        return password;
    }
    void changePassword(std::int64_t parent) override { passwordParent = parent; }
};

}  // namespace

TEST(ScreenSaver, RunModeReshapesHooksAndHidesCursorInOrder) {
    FakePlatform p;
    TScreenSaver host(p, p);
    bool executed = false;
    // Checks the order from inside the callback: the window is already full screen, but the cursor
    // is not hidden until OnExecute has run.
    host.OnExecute = [&] {
        executed = true;
        EXPECT_TRUE(p.fullScreen);
        EXPECT_EQ(p.cursorHides, 0);
    };
    // Loaded takes this position as LastCursorPos, the reference for later polls.
    p.cursor = {{7, 9}};
    host.Loaded({"/s"});
    EXPECT_TRUE(executed);
    EXPECT_TRUE(host.keyboardHooked());
    EXPECT_FALSE(host.mouseHooked());  // Options 11 leaves the mouse-move event alone
    EXPECT_EQ(p.timerStarts, 1);
    EXPECT_EQ(host.LastCursorPos, std::make_pair(7, 9));
    EXPECT_EQ(p.cursorHides, 1);
    EXPECT_EQ(p.quits, 0);
}

// A refused lock must end the run before anything visible happens: one quit request, but no full
// screen, callback, hidden cursor or keyboard hook.
TEST(ScreenSaver, SecondInstanceEndsAtOnceUntouched) {
    FakePlatform p;
    p.mutexFree = false;
    TScreenSaver host(p, p);
    bool executed = false;
    host.OnExecute = [&] { executed = true; };
    host.Loaded({"/s"});
    EXPECT_EQ(p.quits, 1);
    EXPECT_FALSE(executed);
    EXPECT_FALSE(p.fullScreen);
    EXPECT_EQ(p.cursorHides, 0);
    EXPECT_FALSE(host.keyboardHooked());
}

TEST(ScreenSaver, OtherModes) {
    {
        FakePlatform p;
        TScreenSaver host(p, p);
        int shown = 0;
        host.OnPropertiesRequested = [&] { ++shown; };
        // An empty argument list asks for the properties and ends with a quit request.
        host.Loaded({});
        EXPECT_EQ(shown, 1);
        EXPECT_EQ(p.quits, 1);
    }
    {
        FakePlatform p;
        TScreenSaver host(p, p);
        // The window handle arrives as decimal text in the second argument and must reach
        // changePassword as a number.
        host.Loaded({"/a", "1234"});
        EXPECT_EQ(p.passwordParent, 1234);
        EXPECT_EQ(p.quits, 1);
    }
    {
        FakePlatform p;
        TScreenSaver host(p, p);
        std::int64_t previewed = 0;
        host.OnPreview = [&](std::int64_t w) { previewed = w; };
        // A preview keeps running inside the given window, so no quit is requested and the pointer
        // stays visible.
        host.Loaded({"/p", "77"});
        EXPECT_EQ(p.embeddedIn, 77);
        EXPECT_EQ(previewed, 77);
        EXPECT_EQ(p.cursorHides, 0);
        EXPECT_EQ(p.quits, 0);
    }
    {
        // A handle that names no window ends the preview instead of opening a window of its own.
        FakePlatform p;
        p.embedOk = false;
        TScreenSaver host(p, p);
        bool previewed = false;
        host.OnPreview = [&](std::int64_t) { previewed = true; };
        host.Loaded({"/p", "0"});
        EXPECT_FALSE(previewed);
        EXPECT_EQ(p.quits, 1);
    }
}

// Only a password that is required and then refused blocks the close. A missing component counts
// as consent; otherwise a saver with the password switched on could not be closed at all.
TEST(ScreenSaver, TryCloseTable) {
    struct Case {
        const char* what;
        bool passwordOn;
        std::optional<bool> component;
        bool closes;
    } cases[] = {
        {"no password", false, std::nullopt, true},
        {"password, component missing", true, std::nullopt, true},
        {"password refused", true, false, false},
        {"password accepted", true, true, true},
    };
    for (const Case& c : cases) {
        FakePlatform p;
        p.passwordOn = c.passwordOn;
        p.password = c.component;
        TScreenSaver host(p, p);
        host.Loaded({"/s"});
        EXPECT_EQ(host.TryClose(), c.closes) << c.what;
        EXPECT_EQ(p.closes, c.closes ? 1 : 0) << c.what;
        // The cursor comes back once with a successful close and stays hidden after a refused one.
        EXPECT_EQ(p.cursorShows, c.closes ? 1 : 0) << c.what;
    }
}

TEST(ScreenSaver, CloseQueryCanRefuse) {
    FakePlatform p;
    TScreenSaver host(p, p);
    // The flag is passed by reference, so clearing it vetoes the close even though no password is
    // required here.
    host.OnCloseQuery = [](bool& can) { can = false; };
    host.Loaded({"/s"});
    EXPECT_FALSE(host.TryClose());
    EXPECT_EQ(p.closes, 0);
}

TEST(ScreenSaver, NoSecondAttemptWhilePasswordDialogIsOpen) {
    FakePlatform p;
    p.passwordOn = true;
    p.password = false;
    TScreenSaver host(p, p);
    host.Loaded({"/s"});
    int nested = 0;
    p.duringVerify = [&] {
        if (nested) return;
        // Nothing was queued before Loaded, so the start position is 0,0 and 50,50 is a real move.
        // Outside the password check it would be a close attempt; here it must not start a second
        // verification.
        p.cursor = {{50, 50}};
        host.PollCursor(false);  // the dialog's loop keeps delivering polls
        ++nested;
    };
    EXPECT_FALSE(host.TryClose());
    EXPECT_EQ(nested, 1);
    EXPECT_EQ(p.verifies, 1);
    // A refused password leaves the saver running; the next input starts a new attempt.
    p.password = true;
    host.HookedKeyPress();
    EXPECT_EQ(p.closes, 1);
}

// A poll has no tolerance: one pixel on either axis is enough to close. Only the positions seen at
// the polls count, so a move that is undone in between goes unnoticed.
TEST(ScreenSaver, PollCursorSequences) {
    struct Case {
        const char* what;
        std::vector<std::pair<int, int>> polls;  // first entry: the start position
        int closesAfter;
    } cases[] = {
        {"still", {{5, 5}, {5, 5}, {5, 5}}, 0},
        {"one pixel", {{5, 5}, {6, 5}}, 1},
        {"vertical pixel", {{5, 5}, {5, 4}}, 1},
        {"moved back between polls", {{5, 5}, {5, 5}}, 0},
        {"moving while starting", {{5, 5}, {9, 9}}, 1},
    };
    for (const Case& c : cases) {
        FakePlatform p;
        // Loaded consumes the first entry as the start position, which is why the loop below
        // begins at 1. For "one pixel", Loaded reads 5,5 and the single poll reads 6,5, giving one
        // close.
        p.cursor.assign(c.polls.begin(), c.polls.end());
        TScreenSaver host(p, p);
        host.Loaded({"/s"});
        for (std::size_t i = 1; i < c.polls.size(); ++i) host.PollCursor(false);
        EXPECT_EQ(p.closes, c.closesAfter) << c.what;
        // The cursor timer stops together with the close, and a pointer at rest leaves it running.
        EXPECT_EQ(p.timerStops, c.closesAfter) << c.what;
    }
}

TEST(ScreenSaver, LosingTheFocusToAnotherProgramIsACloseAttemptOnlyInRunMode) {
    struct Case {
        const char* what;
        std::vector<std::string> args;
        bool mutexFree;
        std::optional<bool> password;  // with the password asked for; nullopt: not asked
        int closes;
    } cases[] = {
        {"run", {"/s"}, true, std::nullopt, 1},
        {"run, password given", {"/s"}, true, true, 1},
        {"run, password refused: the show goes on", {"/s"}, true, false, 0},
        {"second instance", {"/s"}, false, std::nullopt, 0},
        {"preview", {"/p", "1234"}, true, std::nullopt, 0},
        {"configure", {"/c"}, true, std::nullopt, 0},
    };
    for (const Case& c : cases) {
        FakePlatform p;
        p.mutexFree = c.mutexFree;
        // In this table nullopt means that no password is required, so having a value is what
        // switches the requirement on.
        p.passwordOn = c.password.has_value();
        p.password = c.password;
        TScreenSaver host(p, p);
        host.OnPropertiesRequested = [] {};
        host.Loaded(c.args);
        host.HookedDeactivate();
        EXPECT_EQ(p.closes, c.closes) << c.what;
        // The check runs once whether the password is then accepted or refused.
        EXPECT_EQ(p.verifies, c.password && c.mutexFree ? 1 : 0) << c.what;
    }
}

TEST(ScreenSaver, MouseMoveAllowanceWhenHooked) {
    FakePlatform p;
    TScreenSaver host(p, p);
    // Mouse hooking has to be switched on here, since the default options leave it out.
    host.Options = ssoAutoAdjustFormProperties | ssoAutoHookMouseEvents;
    host.Loaded({"/s"});
    // Five hooked moves are let pass and the sixth closes. These calls carry no position, so the
    // host can only count them, unlike the polls, where the first changed position closes.
    for (int i = 0; i < 5; ++i) host.HookedMouseMove();
    EXPECT_EQ(p.closes, 0);
    host.HookedMouseMove();
    EXPECT_EQ(p.closes, 1);
}

}  // namespace velmora
