#!/usr/bin/python3
"""Keyed archives written by Python's plistlib (binary plist with UID references), independent of
the program's encoder. Writes next to this script:
  keyed_archive_zones.bplist   root: mutable dictionary grid square -> zone text (with NSMutableString)
  keyed_archive_mixed.bplist   root: dictionary of texts, integers, a real, a boolean, a date, an array
  keyed_archive_cyclic.bplist  an array whose only item is the array itself (must decode to nothing)
  keyed_archive_object.bplist  root: object of class "QSOObject" with text, date and inline numbers
"""
import os
import plistlib
from plistlib import UID

HERE = os.path.dirname(os.path.abspath(__file__))


def archive(objects, root=1):
    return plistlib.dumps({"$version": 100000, "$archiver": "NSKeyedArchiver",
                           "$top": {"root": UID(root)}, "$objects": objects},
                          fmt=plistlib.FMT_BINARY, sort_keys=False)


def write(name, data):
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(data)


DICT_CLASS = {"$classname": "NSMutableDictionary", "$classes": ["NSMutableDictionary", "NSDictionary", "NSObject"]}
ARRAY_CLASS = {"$classname": "NSArray", "$classes": ["NSArray", "NSObject"]}
MSTRING_CLASS = {"$classname": "NSMutableString", "$classes": ["NSMutableString", "NSString", "NSObject"]}
DATE_CLASS = {"$classname": "NSDate", "$classes": ["NSDate", "NSObject"]}

# Zones: FN31 -> "5", JO62 -> "14" (as a mutable string object).
write("keyed_archive_zones.bplist", archive([
    "$null",
    {"NS.keys": [UID(2), UID(3)], "NS.objects": [UID(4), UID(5)], "$class": UID(6)},
    "FN31", "JO62", "5",
    {"NS.string": "14", "$class": UID(7)},
    DICT_CLASS, MSTRING_CLASS,
]))

# Mixed: name -> "W1AW", count -> 42, negative -> -7, big -> 2**40, ratio -> 0.25, flag -> True,
# when -> 2000-01-01 12:00:00 UTC, list -> ["a", 3]
when = -366 * 86400 + 12 * 3600.0  # 2000-01-01 12:00:00 UTC, seconds after 2001-01-01
keys = ["name", "count", "negative", "big", "ratio", "flag", "when", "list"]
objects = ["$null", None]
key_uids = []
for k in keys:
    objects.append(k)
    key_uids.append(UID(len(objects) - 1))
values = ["W1AW", 42, -7, 2 ** 40, 0.25, True]
value_uids = []
for v in values:
    objects.append(v)
    value_uids.append(UID(len(objects) - 1))
objects.append({"NS.time": when, "$class": UID(0)})  # class patched below
date_index = len(objects) - 1
value_uids.append(UID(date_index))
objects.append("a")
a_index = len(objects) - 1
objects.append(3)
three_index = len(objects) - 1
objects.append({"NS.objects": [UID(a_index), UID(three_index)], "$class": UID(0)})
list_index = len(objects) - 1
value_uids.append(UID(list_index))
objects.append(DICT_CLASS)
dict_class = len(objects) - 1
objects.append(DATE_CLASS)
date_class = len(objects) - 1
objects.append(ARRAY_CLASS)
array_class = len(objects) - 1
objects[date_index]["$class"] = UID(date_class)
objects[list_index]["$class"] = UID(array_class)
objects[1] = {"NS.keys": key_uids, "NS.objects": value_uids, "$class": UID(dict_class)}
write("keyed_archive_mixed.bplist", archive(objects))

# Cyclic: the array holds itself.
write("keyed_archive_cyclic.bplist", archive([
    "$null",
    {"NS.objects": [UID(1)], "$class": UID(2)},
    ARRAY_CLASS,
]))

# An object of a class of its own, as a record archives its fields.
write("keyed_archive_object.bplist", archive([
    "$null",
    {"call": UID(2), "qso_start": UID(3), "dxcc_id": 291, "power": 50.0, "imageURLString": UID(0),
     "$class": UID(4)},
    "W1AW",
    {"NS.time": when, "$class": UID(5)},
    {"$classname": "QSOObject", "$classes": ["QSOObject", "NSObject"]},
    DATE_CLASS,
]))
