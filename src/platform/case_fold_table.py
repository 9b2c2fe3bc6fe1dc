#!/usr/bin/env python3
# Writes case_fold_table.inc: every code point beyond ASCII whose case-insensitive form
# differs from itself, with that form. The form is the C.UTF-8 locale's lowercase
# mapping (what towlower gives, so names match as `find -iname` matches them), then the
# Unicode simple case folding of the result where it is one character (so final sigma
# meets sigma and the long s meets s). The mapping is its own fixed point: folding a
# folded character changes nothing, which the search relies on.
#
# Usage: python3 src/platform/case_fold_table.py > src/platform/case_fold_table.inc
import ctypes
import ctypes.util
import sys
import unicodedata

libc = ctypes.CDLL(ctypes.util.find_library("c"))
libc.newlocale.restype = ctypes.c_void_p
libc.newlocale.argtypes = [ctypes.c_int, ctypes.c_char_p, ctypes.c_void_p]
libc.towlower_l.restype = ctypes.c_uint
libc.towlower_l.argtypes = [ctypes.c_uint, ctypes.c_void_p]
locale = libc.newlocale(1, b"C.UTF-8", None)
if not locale:
    sys.exit("the C.UTF-8 locale is missing")


def folded(code):
    lower = libc.towlower_l(code, locale)
    simple = chr(lower).casefold()
    return ord(simple) if len(simple) == 1 else lower


pairs = [(code, folded(code)) for code in range(0x80, 0x110000)
         if not 0xD800 <= code <= 0xDFFF and folded(code) != code]
assert all(folded(to) == to for _, to in pairs), "the mapping must be its own fixed point"
print(f"// Made by case_fold_table.py (Unicode {unicodedata.unidata_version} for the folding step); "
      f"{len(pairs)} pairs, ascending.")
for start in range(0, len(pairs), 6):
    print(" ".join(f"{{0x{a:X}, 0x{b:X}}}," for a, b in pairs[start:start + 6]))
