#!/usr/bin/env python3
# Writes app/assets/json/printer.json: python3 tools/printing_animation/make_printer_json.py > app/assets/json/printer.json
# Builds the printing animation: a small printer feeding a sheet, a one-second loop at 30 fps.
import json

def static(v): return {"a": 0, "k": v}
def anim(keys):
    out = []
    for i, (t, v) in enumerate(keys):
        k = {"t": t, "s": v if isinstance(v, list) else [v]}
        if i < len(keys) - 1:
            k["i"] = {"x": [0.4], "y": [1]}
            k["o"] = {"x": [0.6], "y": [0]}
        out.append(k)
    return {"a": 1, "k": out}

def transform(p=(0, 0)):
    return {"ty": "tr", "p": static(list(p)), "a": static([0, 0]), "s": static([100, 100]),
            "r": static(0), "o": static(100)}

def rect(x, y, w, h, r=0):
    return {"ty": "rc", "d": 1, "p": static([x, y]), "s": static([w, h]), "r": static(r)}

def fill(rgb): return {"ty": "fl", "c": static([c / 255 for c in rgb] + [1]), "o": static(100), "r": 1}
def stroke(rgb, w):
    return {"ty": "st", "c": static([c / 255 for c in rgb] + [1]), "o": static(100), "w": static(w),
            "lc": 2, "lj": 2}

def group(name, items): return {"ty": "gr", "nm": name, "it": items + [transform()]}

def layer(index, name, shapes, position=static([0, 0]), opacity=static(100)):
    return {"ddd": 0, "ind": index, "ty": 4, "nm": name, "sr": 1,
            "ks": {"o": opacity, "r": static(0), "p": position, "a": static([0, 0]),
                   "s": static([100, 100])},
            "ao": 0, "shapes": shapes, "ip": 0, "op": 30, "st": 0, "bm": 0}

accent, dark, light, white, line = (0, 151, 224), (51, 51, 51), (207, 216, 222), (255, 255, 255), (150, 160, 168)

body = layer(1, "body", [
    group("slot", [rect(50, 60, 52, 4, 2), fill(dark)]),
    group("front", [rect(50, 52, 76, 28, 6), fill(accent)]),
    group("light", [rect(74, 46, 6, 6, 3), fill((120, 230, 120))]),
])
sheet = layer(2, "sheet", [
    group("text", [rect(50, 10, 28, 3, 1), fill(line)]),
    group("text2", [rect(47, 17, 22, 3, 1), fill(line)]),
    group("text3", [rect(50, 24, 28, 3, 1), fill(line)]),
    group("paper", [rect(50, 17, 40, 34, 2), fill(white), stroke(line, 2)]),
], position=anim([(0, [0, 30]), (22, [0, 62]), (30, [0, 62])]),
   opacity=anim([(0, 100), (22, 100), (30, 0)]))
tray = layer(3, "tray", [
    group("back", [rect(50, 30, 56, 24, 4), fill(light)]),
])
doc = {"v": "5.7.4", "fr": 30, "ip": 0, "op": 30, "w": 100, "h": 100, "nm": "printer", "ddd": 0,
       "assets": [], "layers": [body, sheet, tray]}
print(json.dumps(doc, separators=(",", ":")))
