#!/usr/bin/python3
"""Writes web/public/emoji-space.woff: a font with no ink that gives every emoji of the atlas one
fixed advance, so a text field sized by it lines up with the pictures drawn over it. Emoji take
1.25 em, joiners, variation selectors, tone modifiers and tags nothing, a pair of regional
indicators 1.25 em, and an emoji after a zero-width joiner nothing. Symbols that are text unless
followed by VS16 (arrows, hearts, gender signs) are left to the text fonts. Run by hand after
tools/emoji_atlas.mjs; the output is committed:
    /usr/bin/python3 tools/emoji_space_font.py   (needs the python3-fonttools package)
"""
import re
from pathlib import Path

from fontTools.feaLib.builder import addOpenTypeFeaturesFromString
from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen

ROOT = Path(__file__).resolve().parent.parent
UPM = 1000
WIDE = 1250

table = (ROOT / "web/src/ui/emoji/emojiAtlas.ts").read_text()
keys = " ".join(re.findall(r'^  "([^"]*)",?$', table, re.M)).split()

ZWJ = 0x200D
ZERO = {0xFE0F, 0x20E3, *range(0x1F3FB, 0x1F400), *range(0xE0020, 0xE0080)}
FLAGS = set(range(0x1F1E6, 0x1F200))
lone = {k for k in keys if "-" not in k}
text_default = {int(k.split("-")[0], 16) for k in keys if re.fullmatch(r"[0-9a-f]+-fe0f", k)}

wide = set()
for key in keys:
    for cp in (int(p, 16) for p in key.split("-")):
        if cp in ZERO or cp == ZWJ or cp in FLAGS or cp < 0x2000:
            continue
        if f"{cp:04x}" in lone or (cp >= 0x1F000 and cp not in text_default):
            wide.add(cp)

cmap = {cp: "wide" for cp in wide}
cmap.update({cp: "nil" for cp in ZERO})
cmap[ZWJ] = "zwj"
cmap.update({cp: "flag" for cp in FLAGS})

order = [".notdef", "wide", "nil", "zwj", "flag"]
fb = FontBuilder(UPM, isTTF=True)
fb.setupGlyphOrder(order)
fb.setupCharacterMap(cmap)
empty = TTGlyphPen(None).glyph()
fb.setupGlyf({name: empty for name in order})
fb.setupHorizontalMetrics({".notdef": (WIDE, 0), "wide": (WIDE, 0), "nil": (0, 0), "zwj": (0, 0), "flag": (WIDE // 2, 0)})
fb.setupHorizontalHeader(ascent=950, descent=-250)
fb.setupNameTable({"familyName": "Corvel Emoji Space", "styleName": "Regular"})
fb.setupOS2(sTypoAscender=950, sTypoDescender=-250, usWinAscent=950, usWinDescent=250)
fb.setupPost()
addOpenTypeFeaturesFromString(
    fb.font,
    """
    languagesystem DFLT dflt;
    feature ccmp {
      sub flag flag by wide;
      sub zwj [wide flag]' by nil;
    } ccmp;
    """,
)
fb.font.flavor = "woff"
out = ROOT / "web/public/emoji-space.woff"
fb.save(out)
print(f"{out}: {len(wide)} emoji code points, {out.stat().st_size} bytes")
