#!/usr/bin/env python3
"""Draws the toolbar icons of Sondrel and the mixer's toggle images.

Each button has two images: "normal" and "pressed" (also shown while a toggle
button is on). The mixer's toggles (the eye that shows or hides a track's
gestures or a parameter's curve, the loudspeaker that switches a track on and
off) are white line drawings on a transparent background, one image per state. The glyphs are written as SVG into svg/ and rendered to png/
with rsvg-convert (Debian: librsvg2-bin). Run from anywhere:

    python3 resources/icons/make-icons.py

The PNGs are committed, so building the program does not need this script.
"""

import os
import subprocess

HERE = os.path.dirname(os.path.abspath(__file__))
SVG_DIR = os.path.join(HERE, "svg")
PNG_DIR = os.path.join(HERE, "png")

# Every glyph is drawn on a 170 x 170 grid.
GRID = 170

NORMAL = {"top": "#4a4a4a", "bottom": "#2e2e2e", "rim": "#5c5c5c", "ink": "#e6e6e6", "accent": "#ff8c00"}
PRESSED = {"top": "#ffa733", "bottom": "#d96f00", "rim": "#ffc266", "ink": "#1c1c1c", "accent": "#ffffff"}


def stroke(d, width=10, extra=""):
    return (f'<path d="{d}" fill="none" stroke="{{ink}}" stroke-width="{width}" '
            f'stroke-linecap="round" stroke-linejoin="round" {extra}/>')


def fill(d, colour="{ink}"):
    return f'<path d="{d}" fill="{colour}"/>'


# Glyphs: SVG fragments with {ink} and {accent} placeholders.
GLYPHS = {
    "play": fill("M62 46 L126 85 L62 124 Z"),
    "stop": '<rect x="54" y="54" width="62" height="62" rx="6" fill="{ink}"/>',
    "rec": '<circle cx="85" cy="85" r="34" fill="#e02020" stroke="{ink}" stroke-width="5"/>',
    # Two pages with a turning arrow: switches between the two button pages.
    "switch": (
        '<rect x="40" y="40" width="56" height="70" rx="6" fill="none" stroke="{ink}" stroke-width="8"/>'
        '<rect x="74" y="60" width="56" height="70" rx="6" fill="{accent}" stroke="{ink}" stroke-width="8"/>'
        + stroke("M44 128 Q44 146 66 146", 7)
        + fill("M60 136 L74 146 L60 156 Z")
    ),
    "open": (
        stroke("M36 56 L36 124 L126 124 L134 76 L70 76 L62 64 L36 64", 9)
        + fill("M46 124 L60 86 L142 86 L126 124 Z", "{accent}")
    ),
    "save": (
        stroke("M40 40 L116 40 L130 54 L130 130 L40 130 Z", 9)
        + '<rect x="60" y="40" width="46" height="30" fill="none" stroke="{ink}" stroke-width="8"/>'
        + '<rect x="56" y="92" width="58" height="38" rx="3" fill="{accent}"/>'
    ),
    # A shelf of sound files with a note.
    "soundlibs": (
        stroke("M38 48 L38 128 M58 48 L58 128 M78 56 L78 128", 10)
        + stroke("M112 116 L112 54 L138 48", 8)
        + '<ellipse cx="102" cy="118" rx="13" ry="10" fill="{accent}" stroke="{ink}" stroke-width="4"/>'
    ),
    # A waveform leaving through an arrow.
    "export": (
        stroke("M30 90 L42 90 L50 62 L60 118 L70 74 L78 104 L86 90 L96 90", 7)
        + stroke("M104 90 L140 90 M124 72 L142 90 L124 108", 10)
        + '<rect x="26" y="44" width="78" height="92" rx="8" fill="none" stroke="{accent}" stroke-width="6"/>'
    ),
    "settings": None,  # built below
    "about": (
        '<circle cx="85" cy="85" r="50" fill="none" stroke="{ink}" stroke-width="9"/>'
        '<circle cx="85" cy="60" r="8" fill="{accent}"/>'
        '<rect x="78" y="76" width="14" height="42" rx="5" fill="{ink}"/>'
    ),
    # Arrow pointer.
    "select": (
        '<path d="M58 34 L58 128 L80 108 L96 140 L112 132 L96 101 L126 100 Z" fill="{ink}" '
        'stroke="{accent}" stroke-width="5" stroke-linejoin="round"/>'
    ),
    # Four-way arrows: move and zoom the view.
    "nav": (
        stroke("M85 36 L85 134 M36 85 L134 85", 9)
        + fill("M85 26 L101 46 L69 46 Z") + fill("M85 144 L101 124 L69 124 Z")
        + fill("M26 85 L46 69 L46 101 Z") + fill("M144 85 L124 69 L124 101 Z")
        + '<circle cx="85" cy="85" r="12" fill="{accent}"/>'
    ),
    # Pen drawing a curve.
    "draw": (
        stroke("M28 132 Q52 96 72 120 T112 108", 6, 'stroke-dasharray="0"').replace("{ink}", "{accent}")
        + '<g transform="rotate(45 104 66)">'
          '<rect x="94" y="18" width="20" height="78" rx="3" fill="{ink}"/>'
          '<path d="M94 96 L114 96 L104 118 Z" fill="{ink}"/>'
          '</g>'
    ),
    # Waste bin.
    "clear": (
        stroke("M40 52 L130 52 M70 52 L72 38 L98 38 L100 52", 9)
        + stroke("M50 60 L56 136 L114 136 L120 60", 9)
        + stroke("M72 72 L74 122 M98 72 L96 122", 7).replace("{ink}", "{accent}")
    ),
    "undo": (
        stroke("M58 66 L110 66 Q140 66 140 96 Q140 126 110 126 L70 126", 11)
        + fill("M30 66 L64 40 L64 92 Z")
    ),
    "redo": (
        stroke("M112 66 L60 66 Q30 66 30 96 Q30 126 60 126 L100 126", 11)
        + fill("M140 66 L106 40 L106 92 Z")
    ),
    # Frame corners with the whole piece inside: show the whole project.
    "reset": (
        stroke("M34 62 L34 34 L62 34 M108 34 L136 34 L136 62 M136 108 L136 136 L108 136 M62 136 L34 136 L34 108", 9)
        + stroke("M52 104 Q70 64 86 92 T120 72", 7).replace("{ink}", "{accent}")
    ),
    "help": (
        '<circle cx="85" cy="85" r="50" fill="none" stroke="{ink}" stroke-width="9"/>'
        + stroke("M66 70 Q66 50 85 50 Q104 50 104 68 Q104 80 92 86 Q85 90 85 100", 11)
        + '<circle cx="85" cy="118" r="8" fill="{accent}"/>'
    ),
    # Globe with meridians.
    "language": (
        '<circle cx="85" cy="85" r="52" fill="none" stroke="{ink}" stroke-width="7"/>'
        '<ellipse cx="85" cy="85" rx="24" ry="52" fill="none" stroke="{ink}" stroke-width="6"/>'
        + stroke("M33 85 L137 85 M40 60 L130 60 M40 110 L130 110", 6)
        + stroke("M85 33 L85 137", 6).replace("{ink}", "{accent}")
    ),
}


def gear():
    import math
    teeth, outer, inner = 8, 52, 40
    points = []
    for i in range(teeth * 4):
        angle = 2 * math.pi * i / (teeth * 4) - math.pi / (teeth * 4)
        radius = outer if (i % 4) in (1, 2) else inner
        points.append((85 + radius * math.cos(angle), 85 + radius * math.sin(angle)))
    d = "M" + " L".join(f"{x:.1f} {y:.1f}" for x, y in points) + " Z"
    return fill(d) + '<circle cx="85" cy="85" r="17" fill="{accent}"/>'


GLYPHS["settings"] = gear()

# Button name -> (file stem, glyph, size in pixels).
BUTTONS = [
    ("Language", "language", 360),
    ("PLAY", "play", 170),
    ("STOP", "stop", 170),
    ("REC", "rec", 170),
    ("SWITCH", "switch", 170),
    ("OPEN", "open", 170),
    ("SAVE", "save", 170),
    ("SoundLIBS", "soundlibs", 170),
    ("EXPORT", "export", 170),
    ("SETTINGS", "settings", 170),
    ("ABOUT", "about", 170),
    ("Select", "select", 170),
    ("NAV", "nav", 170),
    ("DRAW", "draw", 170),
    ("CLEAR", "clear", 170),
    ("UNDO", "undo", 170),
    ("REDO", "redo", 170),
    ("RESET", "reset", 170),
    ("HELP", "help", 170),
]


def svg_for(glyph, palette, pressed):
    inset = 10 if pressed else 6
    size = GRID - 2 * inset
    body = GLYPHS[glyph].replace("{ink}", palette["ink"]).replace("{accent}", palette["accent"])
    # A pressed button sinks a little: its glyph is drawn slightly smaller.
    scale = 0.94 if pressed else 1.0
    offset = GRID * (1 - scale) / 2
    return f'''<svg xmlns="http://www.w3.org/2000/svg" width="{GRID}" height="{GRID}" viewBox="0 0 {GRID} {GRID}">
  <defs>
    <linearGradient id="face" x1="0" y1="0" x2="0" y2="1">
      <stop offset="0" stop-color="{palette["top"] if not pressed else palette["bottom"]}"/>
      <stop offset="1" stop-color="{palette["bottom"] if not pressed else palette["top"]}"/>
    </linearGradient>
  </defs>
  <rect x="{inset}" y="{inset}" width="{size}" height="{size}" rx="24" fill="url(#face)" stroke="{palette["rim"]}" stroke-width="4"/>
  <g transform="translate({offset:.1f} {offset:.1f}) scale({scale})">
    {body}
  </g>
</svg>
'''


# The mixer's toggles: (file stem, width, height, SVG body in that pixel grid).
EYE_OPEN = (
    '<path d="M8 41.5 Q69 -14 130 41.5 Q69 97 8 41.5 Z" fill="none" stroke="#ffffff" stroke-width="7" '
    'stroke-linejoin="round"/>'
    '<circle cx="69" cy="41.5" r="21" fill="none" stroke="#ffffff" stroke-width="7"/>'
    '<circle cx="69" cy="41.5" r="8" fill="#ffffff"/>'
)
EYE_CLOSED = (
    '<path d="M8 30 Q67.5 78 127 30" fill="none" stroke="#ffffff" stroke-width="7" stroke-linecap="round"/>'
    + "".join(f'<path d="M{x0} {y0} L{x1} {y1}" stroke="#ffffff" stroke-width="6" stroke-linecap="round"/>'
              for x0, y0, x1, y1 in ((24, 43, 14, 62), (45, 52, 39, 75), (67.5, 54, 67.5, 80),
                                     (90, 52, 96, 75), (111, 43, 121, 62)))
)
SPEAKER = (
    '<path d="M64 192 L160 192 L288 80 L288 432 L160 320 L64 320 Z" fill="none" stroke="#ffffff" '
    'stroke-width="28" stroke-linejoin="round"/>'
    '<path d="M160 192 L160 320" stroke="#ffffff" stroke-width="20"/>'
)
# Three arcs of 100 degrees around a point just right of the cone.
WAVES = "".join(
    f'<path d="M{300 + r * 0.643:.1f} {256 - r * 0.766:.1f} A{r} {r} 0 0 1 {300 + r * 0.643:.1f} {256 + r * 0.766:.1f}" '
    f'fill="none" stroke="#ffffff" stroke-width="24" stroke-linecap="round"/>'
    for r in (70, 130, 190))
RED_X = ('<path d="M40 40 L472 472 M472 40 L40 472" stroke="#e01010" stroke-width="44" '
         'stroke-linecap="round"/>')

TOGGLES = [
    ("eye_open", 138, 83, EYE_OPEN),
    ("eye_closed", 135, 96, EYE_CLOSED),
    ("speaker_on", 512, 512, SPEAKER + WAVES),
    ("speaker_off", 512, 512, SPEAKER + WAVES + RED_X),
]


def toggle_svg(width, height, body):
    return f'''<svg xmlns="http://www.w3.org/2000/svg" width="{width}" height="{height}" viewBox="0 0 {width} {height}">
  {body}
</svg>
'''


def main():
    os.makedirs(SVG_DIR, exist_ok=True)
    os.makedirs(PNG_DIR, exist_ok=True)
    for _, stem, pixels in BUTTONS:
        for state, palette in (("normal", NORMAL), ("pressed", PRESSED)):
            name = f"{stem}_{state}"
            svg_path = os.path.join(SVG_DIR, name + ".svg")
            png_path = os.path.join(PNG_DIR, name + ".png")
            with open(svg_path, "w") as f:
                f.write(svg_for(stem, palette, state == "pressed"))
            subprocess.run(["rsvg-convert", "-w", str(pixels), "-h", str(pixels), "-o", png_path, svg_path], check=True)
    for stem, width, height, body in TOGGLES:
        svg_path = os.path.join(SVG_DIR, stem + ".svg")
        png_path = os.path.join(PNG_DIR, stem + ".png")
        with open(svg_path, "w") as f:
            f.write(toggle_svg(width, height, body))
        subprocess.run(["rsvg-convert", "-w", str(width), "-h", str(height), "-o", png_path, svg_path], check=True)
    print(f"{len(BUTTONS) * 2 + len(TOGGLES)} images in {PNG_DIR}")


if __name__ == "__main__":
    main()
