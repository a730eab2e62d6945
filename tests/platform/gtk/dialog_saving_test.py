# SPDX-License-Identifier: MIT
"""The settings dialog's saving and closing: what each way out writes, and what it leaves alone."""
import os
import time
import unittest

from dialog_harness import (
    X_HELPER, run, dialog_windows, wait_until, screenshot, read_ini, settings_of, DialogTest
)


@unittest.skipUnless(os.environ.get("DISPLAY"), "needs an X server")
class Saving(DialogTest):
    def test_changed_choices_are_saved_in_order(self):
        p, win = self.open_dialog()
        self.keys("Tab", "Tab", "Tab", "Down")            # Wonder Show Seconds: 10 -> 20
        self.keys("Tab", "space")                         # open the Camera Rotation Speed list
        time.sleep(0.4)
        self.keys("Down", "Down", "Return")               # 1x -> 3x
        time.sleep(0.3)
        self.keys("shift+Tab", "shift+Tab", "space")      # tick Show FPS
        screenshot("changed")
        self.keys("shift+Tab", "shift+Tab")               # back to Save
        self.save()
        self.assert_exits(p)
        self.assertEqual(read_ini(self.ini), [("Misc", "ShowFPS", "1"), ("Main", "ShowSeconds", "20"),
                                              ("Main", "CameraSpeed", "3"), ("Main", "Monitors", "0"), ("Main", "MaxFps", "0"),
                                              ("Main", "NoFlash", "0"), ("Main", "ClockFormat", "0"),
                                              ("Main", "BurnInCare", "0"), ("Main", "Sky", "0")])

    def test_hud_and_pacing_choices_are_saved(self):
        p, win = self.open_dialog()
        self.keys(*["Tab"] * 6, "Down")                   # Frame Rate Cap: Display -> 60
        self.keys("Tab", "Down", "Down")                  # Clock Format: Locale -> 12-hour
        self.keys("Tab", "Down")                          # Sky: Designed -> Real Sun
        self.keys("Tab", "space", "Tab", "space")         # tick No Flashes and Burn-in Care
        screenshot("hud-choices")
        self.keys("Tab", "Tab")                           # round past Credits to Save
        self.save()
        self.assert_exits(p)
        got = {k: v for (_, k), v in settings_of(self.ini).items()}
        self.assertEqual(got, {"showfps": "0", "showseconds": "10", "cameraspeed": "1", "monitors": "0",
                               "maxfps": "60", "noflash": "1", "clockformat": "2", "burnincare": "1",
                               "sky": "1"})

    def test_stored_values_load_into_the_lists_and_save_back(self):
        # Saving unchanged writes back what the dialog showed.
        PLAIN = {"maxfps": "0", "noflash": "0", "clockformat": "0", "burnincare": "0", "sky": "0"}
        cases = [
            ("[Main]\r\nCameraSpeed=02\r\nMonitors=2\r\n",
             {"showfps": "0", "showseconds": "10", "cameraspeed": "2", "monitors": "2", **PLAIN}),
            ("[main]\r\nshowseconds = 30 \r\ncameraspeed=0x3\r\n[MISC]\r\nShowFPS=2\r\n[Other]\r\nKeep=me\r\n",
             {"showfps": "1", "showseconds": "30", "cameraspeed": "3", "keep": "me", "monitors": "0", **PLAIN}),
            ("[Main]\r\nShowSeconds=15\r\nCameraSpeed=0\r\n[Misc]\r\nShowFPS=yes\r\n",
             {"showfps": "0", "showseconds": "10", "cameraspeed": "1", "monitors": "0", **PLAIN}),
            ("[Main]\r\nShowSeconds=020\r\nCameraSpeed=4\r\nMonitors=5\r\n",
             {"showfps": "0", "showseconds": "10", "cameraspeed": "1", "monitors": "0", **PLAIN}),
            ("[Main]\r\nShowSeconds=20\r\nCameraSpeed=-2\r\nMonitors=1\r\n[Misc]\r\nShowFPS=-1\r\n",
             {"showfps": "1", "showseconds": "20", "cameraspeed": "1", "monitors": "1", **PLAIN}),
            ("[Main]\r\nMaxFps=15\r\nNoFlash=2\r\nClockFormat=1\r\nBurnInCare=1\r\n",
             {"showfps": "0", "showseconds": "10", "cameraspeed": "1", "monitors": "0", "maxfps": "15", "noflash": "1",
              "clockformat": "1", "burnincare": "1", "sky": "0"}),
            ("[Main]\r\nSky=1\r\n",
             {"showfps": "0", "showseconds": "10", "cameraspeed": "1", "monitors": "0", **PLAIN, "sky": "1"}),
            ("[Main]\r\nMaxFps=45\r\nNoFlash=no\r\nClockFormat=3\r\n",
             {"showfps": "0", "showseconds": "10", "cameraspeed": "1", "monitors": "0", **PLAIN}),
        ]
        for i, (content, expected) in enumerate(cases):
            with self.subTest(content=content):
                with open(self.ini, "w", newline="") as f:
                    f.write(content)
                p, win = self.open_dialog()
                if i == 0:
                    screenshot("loaded-02")
                self.save()
                self.assert_exits(p)
                got = {k: v for (_, k), v in settings_of(self.ini).items()}
                self.assertEqual(got, expected)

    def test_no_file_shows_defaults_and_save_creates_it(self):
        p, win = self.open_dialog()
        self.save()
        self.assert_exits(p)
        self.assertEqual(read_ini(self.ini), [("Misc", "ShowFPS", "0"), ("Main", "ShowSeconds", "10"),
                                              ("Main", "CameraSpeed", "1"), ("Main", "Monitors", "0"), ("Main", "MaxFps", "0"),
                                              ("Main", "NoFlash", "0"), ("Main", "ClockFormat", "0"),
                                              ("Main", "BurnInCare", "0"), ("Main", "Sky", "0")])

    def test_unwritable_file_shows_the_error_and_keeps_the_choices(self):
        blocker = os.path.join(self.tmp.name, "blocker")
        with open(blocker, "w") as f:
            f.write("a file where a folder should be\n")
        ini = os.path.join(blocker, "Zuruzod.ini")
        p, win = self.open_dialog(ini=ini)
        self.keys("Tab", "Tab", "Tab", "Down", "Down")    # Wonder Show Seconds: 30
        self.keys(*["Tab"] * 9)                           # round past Credits to Save
        self.save()
        wins = wait_until(lambda: len(dialog_windows()) == 2 and dialog_windows(), 5)
        self.assertTrue(wins, "no error box appeared")
        error_box = [w for w in wins if w != win][0]
        screenshot("unwritable")
        self.assertIsNone(p.poll(), "the dialog must stay open")
        self.focus(error_box)
        self.keys("Return")                               # the error box's OK
        self.assertTrue(wait_until(lambda: dialog_windows() == [win], 5), "the dialog must stay open alone")
        self.assertIsNone(p.poll())
        with open(blocker) as f:
            self.assertEqual(f.read(), "a file where a folder should be\n")

        # Once the folder can be made, saving again writes the choices kept from before.
        os.remove(blocker)
        self.focus(win)
        self.save()
        self.assert_exits(p)
        self.assertEqual(settings_of(ini)[("main", "showseconds")], "30")


@unittest.skipUnless(os.environ.get("DISPLAY"), "needs an X server")
class Closing(DialogTest):
    def test_every_way_but_save_writes_nothing(self):
        ways = {
            "Escape": lambda win: self.keys("Escape"),
            "Cancel button": lambda win: self.keys("shift+Tab", "space"),
            "Enter on the check box (Cancel is the default)": lambda win: self.keys("Return"),
            "close box": lambda win: run(X_HELPER, "close", str(win)),
            "window destroyed": lambda win: run("xdotool", "windowclose", str(win), check=False),
        }
        for name, close in ways.items():
            with self.subTest(name):
                p, win = self.open_dialog()
                self.keys("Tab", "Tab", "space")          # tick Show FPS first
                close(win)
                self.assert_exits(p)
                self.assertFalse(os.path.exists(self.ini), "closing without Save left a file")

    def test_enter_on_the_fresh_dialog_cancels(self):
        # Save has the focus when the dialog opens; Enter still means the default button.
        p, win = self.open_dialog()
        self.keys("Tab", "Tab", "space", "shift+Tab", "shift+Tab")  # Show FPS ticked, back on Save
        self.keys("Return")
        self.assert_exits(p)
        self.assertFalse(os.path.exists(self.ini), "Enter saved the settings")

    def test_window_destroyed_while_redrawing_ends_as_cancel(self):
        # The toolkit's requests about a window destroyed under it fail; caught unfiltered they
        # ended the process with status 1 about one time in three. Several rounds catch that.
        for round in range(6):
            with self.subTest(round=round):
                p, win = self.open_dialog()
                # Keys at once, then the window goes while their redraw is on its way.
                run("xdotool", "key", "Tab", "Tab", "space")
                run("xdotool", "windowclose", str(win), check=False)
                self.assert_exits(p)
                self.assertFalse(os.path.exists(self.ini))

    def test_existing_file_is_left_untouched(self):
        content = "[Main]\r\nShowSeconds=15\r\n"
        with open(self.ini, "w", newline="") as f:
            f.write(content)
        p, win = self.open_dialog()
        self.keys("Tab", "Tab", "Tab", "Down", "Escape")
        self.assert_exits(p)
        with open(self.ini, newline="") as f:
            self.assertEqual(f.read(), content)
