#!/usr/bin/env python3
"""Merges a second run of the tests that failed under Wine into the first
run's JUnit report: a test that failed on the first run and passed on the
second counts as passed, and is marked so; every other result stays.

    second_run.py FIRST_REPORT SECOND_REPORT        (prints the names)
    second_run.py --failed FIRST_REPORT             (a --gtest_filter)
"""
import sys
import xml.etree.ElementTree as ET


def name(case):
    return case.get("classname") + "." + case.get("name")


def failed(report):
    return [name(c) for c in ET.parse(report).iter("testcase") if c.find("failure") is not None]


if sys.argv[1] == "--failed":
    print(":".join(failed(sys.argv[2])))
    sys.exit(0)

first, second = sys.argv[1], sys.argv[2]
passed = {name(c) for c in ET.parse(second).iter("testcase")
          if c.find("failure") is None and c.find("skipped") is None and c.get("result") != "skipped"}
tree = ET.parse(first)
merged = []
for suite in tree.getroot().iter("testsuite"):
    for case in suite.findall("testcase"):
        if case.find("failure") is None or name(case) not in passed:
            continue
        for f in case.findall("failure"):
            case.remove(f)
        suite.set("failures", str(int(suite.get("failures", "1")) - 1))
        case.set("second_run", "failed on the first run under Wine, passed on the second")
        merged.append(name(case))
root = tree.getroot()
if root.tag == "testsuites":
    root.set("failures", str(int(root.get("failures", "0")) - len(merged)))
tree.write(first, encoding="UTF-8", xml_declaration=True)
for n in merged:
    print(n)
sys.exit(0 if not failed(first) else 1)
