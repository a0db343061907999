#!/usr/bin/env python3
"""Sends one element to plcsim's control port on loopback and prints its reply: the way to put a
different lens into the simulated machine's chuck while Tarvo runs (the run command names the
port), e.g.

    plcsim_control.py PORT '<Workpiece kind="lens" front-radius="88.33" back-radius="132.5" ct="5"/>'

The exit status is 0 for a reply other than <Error .../>, 1 otherwise.
"""
import socket
import sys


def send(port, element, timeout=10.0):
    """The reply to one element (a <Log/> list up to its closing <Ok/>)."""
    with socket.create_connection(("127.0.0.1", port), timeout=timeout) as link:
        link.sendall(element.encode())
        reply = b""
        while True:
            chunk = link.recv(4096)
            if not chunk:
                break
            reply += chunk
            text = reply.decode(errors="replace")
            if text.endswith("/>") and (not text.startswith("<Req") or text.endswith("<Ok/>")):
                break
        return reply.decode(errors="replace")


def main():
    if len(sys.argv) != 3 or not sys.argv[1].isdigit():
        print(__doc__, file=sys.stderr)
        return 2
    reply = send(int(sys.argv[1]), sys.argv[2])
    print(reply)
    return 1 if not reply or reply.startswith("<Error") else 0


if __name__ == "__main__":
    sys.exit(main())
