"""Whether the allocation-failure sweep reaches every allocation site of src/.

    python sweep_reach.py GCOV_JSON SITES_OUT

GCOV_JSON is what `gcov --json-format --stdout` printed for a coverage build
run under the sweep (.ci/sweep-reach). A site is a line of src/ outside the
Python-free core that calls an interpreter function that can allocate (the
ALLOCATES list below), a type's allocator or its tp_new, or the datetime
constructor. The sweep fails each allocation of a swept call in turn, so a
site whose statement ran under it has had its allocation fail. Writes every
site with its verdict to SITES_OUT and prints the unreached ones; exits 1 when
a site is neither reached nor named in NOT_SWEPT, when src/ calls an
interpreter function that neither list classifies, or when an error text is
made and set in one step (see TEXT_IN_ONE_STEP).
"""

from __future__ import annotations

import json
import pathlib
import re
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent

# Interpreter functions that can allocate (or run code that does).
ALLOCATES = {
    "PyCMethod_New",
    "PyCapsule_GetPointer",
    "PyCapsule_Import",
    "PyCapsule_New",
    "PyErr_Display",
    "PyErr_Format",
    "PyErr_NewExceptionWithDoc",
    "PyErr_NormalizeException",
    "PyErr_SetObject",
    "PyErr_SetString",
    "PyErr_WarnEx",
    "PyErr_WriteUnraisable",
    "PyFloat_AsDouble",
    "PyFloat_FromDouble",
    "PyImport_ImportModule",
    "PyList_Append",
    "PyList_New",
    "PyLong_AsLong",
    "PyLong_AsLongLong",
    "PyLong_AsLongLongAndOverflow",
    "PyLong_FromLong",
    "PyLong_FromLongLong",
    "PyMem_Malloc",
    "PyModule_AddFunctions",
    "PyModule_Create2",
    "PyModule_GetNameObject",
    "PyObject_GetAttr",
    "PyObject_GetAttrString",
    "PyObject_IsTrue",
    "PyObject_Repr",
    "PyObject_RichCompare",
    "PyObject_SetAttr",
    "PyObject_SetAttrString",
    "PyObject_Str",
    "PyTuple_New",
    "PyTuple_Pack",
    "PyType_FromSpec",
    "PyType_GetName",
    "PyType_GetQualName",
    "PyUnicode_AsEncodedString",
    "PyUnicode_AsUTF8AndSize",
    "PyUnicode_DecodeUTF8",
    "PyUnicode_FromFormat",
    "PyUnicode_FromObject",
    "PyUnicode_FromString",
    "PyUnicode_InternFromString",
    "PyUnicode_New",
    "_PyImport_CheckSubinterpIncompatibleExtensionAllowed",
}
# Interpreter functions and macros that allocate nothing.
ALLOCATES_NOTHING = {
    "PyDateTime_DATE_GET_HOUR",
    "PyDateTime_DATE_GET_MICROSECOND",
    "PyDateTime_DATE_GET_MINUTE",
    "PyDateTime_DATE_GET_SECOND",
    "PyDateTime_DateTime",
    "PyDateTime_GET_DAY",
    "PyDateTime_GET_MONTH",
    "PyDateTime_GET_YEAR",
    "PyErr_Clear",
    "PyErr_ExceptionMatches",
    "PyErr_Fetch",
    "PyErr_GetRaisedException",
    "PyErr_NoMemory",
    "PyErr_Occurred",
    "PyErr_Restore",
    "PyErr_SetRaisedException",
    "PyExceptionInstance_Check",
    "PyException_GetCause",
    "PyException_GetContext",
    "PyException_GetTraceback",
    "PyException_SetCause",
    "PyException_SetContext",
    "PyException_SetTraceback",
    "PyBytes_AS_STRING",
    "PyBytes_GET_SIZE",
    "PyFloat_AS_DOUBLE",
    "PyFloat_CheckExact",
    "PyInit_zenti",
    "PyInterpreterState_Get",
    "PyInterpreterState_GetID",
    "PyList_Check",
    "PyLong_CheckExact",
    "PyMem_Free",
    "PyObject_TypeCheck",
    "PyTuple_GET_ITEM",
    "PyTuple_GET_SIZE",
    "PyType_GetFlags",
    "PyType_Check",
    "PyUnicode_Check",
    "PyUnicode_IS_COMPACT_ASCII",
    "PyUnicode_MAX_CHAR_VALUE",
    "PyUnicode_DATA",
    "PyUnicode_GET_LENGTH",
    "PyUnstable_Long_CompactValue",
    "PyUnstable_Long_IsCompact",
    "PyUnstable_Module_SetGIL",
    "PyUnstable_Object_EnableDeferredRefcount",
    "PyDateTime_DATE_GET_TZINFO",
    "Py_DECREF",
    "PyVectorcall_NARGS",
    "Py_IS_TYPE",
    "Py_NewRef",
    "Py_SIZE",
    "Py_TYPE",
    "Py_XDECREF",
    "Py_XINCREF",
    "_Py_IsImmortal",
}
CALL = re.compile(r"\b(_?Py\w*)\s*\(")
OTHER_SITES = re.compile(r"->tp_(?:alloc|new)\s*\(|\bapi\.construct\s*\(")

# Sites the sweep cannot reach, by file and a piece of the site's line, with
# the reason. Each must still be a site that is not reached: a stale entry
# fails too.
NOT_SWEPT = {
    (
        "src/call/cpython.hpp",
        "PyLong_AsLongLongAndOverflow",
    ): "the documented-C-API build's branch (the sweep runs the build that reads layouts); on an exact int "
    "it runs no code and allocates nothing",
    (
        "src/call/cpython.hpp",
        '"__suppress_context__"',
    ): "the documented-C-API build's branch (the sweep runs the build that reads layouts, which copies the field)",
    (
        "src/module/module.cpp",
        "_PyImport_CheckSubinterpIncompatibleExtensionAllowed",
    ): "3.12 only (the sweep in CI runs on 3.11)",
    ("src/module/module.cpp", "PyTuple_New(0)"): "runs only in the test build with failure injection",
    (
        "src/module/module.cpp",
        'PyObject_SetAttrString(module, "__all__"',
    ): "runs only in the test build with failure injection",
    (
        "src/call/entry.hpp",
        "PyErr_WriteUnraisable(nullptr)",
    ): "the release slot's body only frees and drops references: nothing in it throws",
}


# Calls that make an error's text and set the error in one step: when the
# text cannot be made they leave a bare MemoryError, where the module's rule
# is the fault "Python API call failed" (its texts go through text_value). The
# sweep cannot tell that MemoryError from the interpreter's own, so the rule
# is kept on the sources: these calls only where named, with the reason.
TEXT_IN_ONE_STEP = {"PyErr_SetString", "PyErr_Format"}
ONE_STEP_ALLOWED = {
    "src/call/errors.cpp": "the SystemError that stands in for a missing exception: failing, it is still one",
}


def one_step_texts():
    """file:line of every one-step error text outside the files allowed one."""
    found = []
    for path in sorted((ROOT / "src").rglob("*")):
        name = path.relative_to(ROOT).as_posix()
        if path.suffix not in (".cpp", ".hpp") or name in ONE_STEP_ALLOWED:
            continue
        for number, line in enumerate(path.read_text().splitlines(), 1):
            if set(CALL.findall(line.split("//")[0])) & TEXT_IN_ONE_STEP:
                found.append(f"{name}:{number}: {line.strip()}")
    return found


def sites():
    """(file, line number, text) of every allocation site, and unclassified calls."""
    found, unknown = [], []
    for path in sorted((ROOT / "src").rglob("*")):
        if path.suffix not in (".cpp", ".hpp") or path.relative_to(ROOT).parts[1] == "core":
            continue
        name = path.relative_to(ROOT).as_posix()
        for number, line in enumerate(path.read_text().splitlines(), 1):
            code = line.split("//")[0]
            if code.lstrip().startswith("extern"):  # a declaration, not a call
                continue
            calls = CALL.findall(code)
            unknown += [f"{name}:{number}: {c}" for c in calls if c not in ALLOCATES | ALLOCATES_NOTHING]
            if any(c in ALLOCATES for c in calls) or OTHER_SITES.search(code):
                found.append((name, number, line.strip()))
    return found, unknown


def statement_lines(name, number):
    """The lines of the statement that holds line `number` (a call may span lines)."""
    lines = (ROOT / name).read_text().splitlines()
    first = number
    while (
        first > 1
        and not lines[first - 2].rstrip().endswith((";", "{", "}", ":"))
        and not lines[first - 2].lstrip().startswith(("#", "//"))
    ):
        first -= 1
    last = number
    while last < len(lines) and not lines[last - 1].split("//")[0].rstrip().endswith((";", "{", "}")):
        last += 1
    return range(first, last + 1)


def executed(gcov_json):
    """{(file, line): count} over every translation unit; lines with no code are absent."""
    counts = {}
    with open(gcov_json) as f:
        for document in f:
            if not document.strip():
                continue
            for unit in json.loads(document)["files"]:
                name = unit["file"]
                for line in unit["lines"]:
                    key = (name, line["line_number"])
                    counts[key] = max(counts.get(key, 0), line["count"])
    return counts


def main(argv):
    found, unknown = sites()
    counts = executed(argv[1])
    report, failing = [], []
    used_reasons = set()
    for name, number, text in found:
        span = [counts.get((name, n)) for n in statement_lines(name, number)]
        reason = next((why for (file, piece), why in NOT_SWEPT.items() if file == name and piece in text), None)
        if any(c for c in span if c):
            verdict = "reached"
        elif reason is not None:
            used_reasons.add(reason)
            verdict = "not swept: " + reason
        elif all(c is None for c in span):
            verdict = "NOT COMPILED in this build"
            failing.append((name, number, text, verdict))
        else:
            verdict = "NOT REACHED"
            failing.append((name, number, text, verdict))
        report.append(f"{name}:{number}: {verdict}: {text}")
    stale = [f"{file}: {piece}" for (file, piece), why in NOT_SWEPT.items() if why not in used_reasons]
    pathlib.Path(argv[2]).write_text("\n".join(report) + "\n")
    reached = sum(1 for line in report if ": reached: " in line)
    print(
        f"allocation sites of src/: {len(found)}, reached by the sweep: {reached}, "
        f"named as not swept: {len(found) - reached - len(failing)}, not reached: {len(failing)}"
    )
    for name, number, text, verdict in failing:
        print(f"  {name}:{number}: {verdict}: {text}")
    for entry in stale:
        print(f"  stale entry in NOT_SWEPT: {entry}")
    for entry in unknown:
        print(f"  interpreter call not classified in sweep_reach.py: {entry}")
    one_step = one_step_texts()
    for entry in one_step:
        print(f"  an error text made and set in one step (a bare MemoryError when it cannot be made): {entry}")
    return 1 if failing or stale or unknown or one_step else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
