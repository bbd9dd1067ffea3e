"""The station's visible texts in the language of the run, read from its translation files, so that
controls are found by the names an operator sees and hears."""

import json
import os

FILES = {"en": "en-US.json", "ja": "ja-JP.json"}


class Translations:
    def __init__(self, tree):
        self.tree = tree

    @classmethod
    def load(cls, folder, language):
        with open(os.path.join(folder, FILES[language]), encoding="utf-8") as file:
            return cls(json.load(file))

    def __call__(self, key):
        """The text of a dotted key such as "general.save"; a missing key is a test error."""
        node = self.tree
        for part in key.split("."):
            if not isinstance(node, dict) or part not in node:
                raise KeyError(f"no translation for {key}")
            node = node[part]
        if not isinstance(node, str):
            raise KeyError(f"{key} is not a text")
        return node
