"""Prints the lock file of the interpreter that runs this: exact versions with their hashes of
everything the tests and the benchmark install (pip install --require-hashes -r ...)."""

import pathlib
import sys
import sysconfig

name = "{}.{}".format(*sys.version_info[:2]) + ("t" if sysconfig.get_config_var("Py_GIL_DISABLED") else "")
lock = pathlib.Path(__file__).resolve().parent / f"ci-{name}.txt"
if not lock.is_file():
    sys.exit(f"no lock for CPython {name} in {lock.parent}: .ci/lock makes them")
print(lock)
