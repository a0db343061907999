#!/usr/bin/env python3
"""The restore program's account reaches Tarvo's log: Revertix run in a data folder with an
archive it restores, and with a damaged one it refuses, starts Tarvo, which logs what the restore
did (restored N files / not restored and why) and removes the account. The data folder's settings
fail Tarvo's start-up at once (a bad number), so no machine is needed: the account is logged
before the start-up.

    tarvo_restore_told.py --bin BUILD/bin --output FOLDER
"""
import os
import shutil
import sys
import zipfile

from tarvo_failed_start import BAD_SETUP, arguments, data_folder, run_in


def main():
    args = arguments()
    folder = data_folder("tarvo-restore-told-")
    failures = []
    try:
        good = os.path.join(folder, "good.zip")
        with zipfile.ZipFile(good, "w", zipfile.ZIP_DEFLATED) as archive:
            archive.writestr("setup/optoparams.ini", BAD_SETUP + "; restored\n")
            archive.writestr("temp/Finishing/f1.csv", "1\n")
            archive.writestr("temp/Finishing/f2.csv", "2\n")
            archive.writestr("logs/ui.log", "old log\n")
        damaged = os.path.join(folder, "damaged.zip")
        with zipfile.ZipFile(damaged, "w", zipfile.ZIP_STORED) as archive:
            archive.writestr("setup/optoparams.ini", "DAMAGED")
        with open(damaged, "rb") as f:
            data = f.read()
        with open(damaged, "wb") as f:
            f.write(data.replace(b"DAMAGED", b"Damaged"))
        cases = [
            ("restored", good, "Restore: The backup good.zip was restored: 3 files put back."),
            ("refused", damaged, "Restore: The backup damaged.zip was not restored: "),
        ]
        for name, archive, told in cases:
            run, logs = run_in(folder, [os.path.join(args.bin, "Revertix"), archive],
                               os.path.join(args.output, name + "-output.txt"))
            if run.returncode != 1:
                failures.append(f"{name}: Tarvo ended with status {run.returncode}")
            line = next((l for l in logs.splitlines() if told in l), "")
            if not line or (name == "refused" and "optoparams.ini" not in line):
                failures.append(f"{name}: not logged: {told}")
            if os.path.exists(os.path.join(folder, "logs", "restore.txt")):
                failures.append(f"{name}: the account was not removed")
            shutil.rmtree(os.path.join(folder, "logs"), ignore_errors=True)
        with open(os.path.join(folder, "setup", "optoparams.ini")) as ini:
            if "; restored" not in ini.read():
                failures.append("the restored archive's settings are not in place")
        for failure in failures:
            print("FAILED: " + failure, file=sys.stderr)
        if failures:
            return 1
        print(f"{len(cases)} passed, 0 failed")
        return 0
    finally:
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
