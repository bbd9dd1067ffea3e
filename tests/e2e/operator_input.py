"""The operator's hands and eyes on the virtual screen: real pointer clicks and key presses sent
through the X server (xdotool), and screenshots of the screen (ImageMagick's import)."""

import os
import subprocess
import time

# Time for the program to take a click or a key in before the next one; input is not waited for
# otherwise, since the test sees its effects through the screen reader.
SETTLE_SECONDS = 0.3


class Operator:
    def __init__(self, display, screenshot_dir=None, language="en"):
        self.environment = {**os.environ, "DISPLAY": display}
        self.screenshot_dir = screenshot_dir
        self.language = language

    def _xdotool(self, *arguments):
        subprocess.run(["xdotool", *arguments], check=True, env=self.environment)

    def click(self, node):
        x, y = node.centre()
        self._xdotool("mousemove", "--sync", str(x), str(y), "click", "1")
        time.sleep(SETTLE_SECONDS)

    def type_into(self, field, text):
        """Clicks the field, selects what it holds and types the text over it."""
        self.click(field)
        self._xdotool("key", "--clearmodifiers", "ctrl+a")
        self._xdotool("type", "--delay", "30", "--clearmodifiers", text)
        time.sleep(SETTLE_SECONDS)

    def press(self, key):
        self._xdotool("key", "--clearmodifiers", key)
        time.sleep(SETTLE_SECONDS)

    def screenshot(self, name, box=None):
        """Writes NAME-LANGUAGE.png into TARV_SCREENSHOT_DIR when that is set, cut to the box
        (x, y, width, height) when one is given."""
        if not self.screenshot_dir:
            return
        os.makedirs(self.screenshot_dir, exist_ok=True)
        path = os.path.join(self.screenshot_dir, f"{name}-{self.language}.png")
        crop = ["-crop", "{2}x{3}+{0}+{1}".format(*box), "+repage"] if box else []
        subprocess.run(["import", "-window", "root", *crop, path], check=True,
                       env=self.environment)
        print(f"e2e: screenshot {path}", flush=True)
