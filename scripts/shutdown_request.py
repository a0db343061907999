#!/usr/bin/env python3
"""Asks the Tarvo of a data folder to shut down through its request socket:
shutdown_request.py [DATA_FOLDER]. Exit status 0 when Tarvo took the request."""
import os
import socket
import sys


def main(argv):
    folder = argv[1] if len(argv) > 1 else "."
    directory = os.open(os.path.join(folder, "run"), os.O_RDONLY | os.O_DIRECTORY)
    try:
        with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as client:
            client.settimeout(10)
            client.connect(f"/proc/self/fd/{directory}/shutdown.sock")
            client.sendall(b"SHUTDOWN\n")
            return 0 if client.recv(3) == b"OK\n" else 1
    except OSError as error:
        print(f"shutdown request not taken: {error}", file=sys.stderr)
        return 1
    finally:
        os.close(directory)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
