#!/usr/bin/env python3
"""The slowest test cases of the test command's stages, from the reports the test programs
write (build/STAGE/test-reports/*.xml): scripts/slowest_tests.py [COUNT] [BUILD_FOLDER...]"""
import glob
import os
import sys
import xml.etree.ElementTree as ElementTree

count = int(sys.argv[1]) if len(sys.argv) > 1 else 10
folders = sys.argv[2:] or sorted(glob.glob("build/*"))
cases = []
for folder in folders:
    for report in glob.glob(os.path.join(folder, "test-reports", "*.xml")):
        try:
            root = ElementTree.parse(report).getroot()
        except ElementTree.ParseError:
            continue
        program = os.path.splitext(os.path.basename(report))[0]
        for case in root.iter("testcase"):
            cases.append((float(case.get("time", "0")), os.path.basename(folder), program,
                          f'{case.get("classname")}.{case.get("name")}'))
cases.sort(reverse=True)
print(f"the {min(count, len(cases))} slowest of {len(cases)} test cases:")
for seconds, stage, program, name in cases[:count]:
    print(f"  {seconds:7.1f} s  {stage:8} {program:15} {name}")
