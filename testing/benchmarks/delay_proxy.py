#!/usr/bin/env python3
"""A loopback TCP proxy that delays every chunk by half the given round-trip time in each
direction, and counts what passes. For benchmarks only: it listens on 127.0.0.1, forwards to one
local port, and stops by itself after --seconds.

Usage: delay_proxy.py TARGET_PORT RTT_MS STATS_FILE [--seconds N]
Prints "PORT <n>" once it listens. When a connection ends it appends one line to STATS_FILE:
"client_chunks=<n> client_bytes=<n> server_chunks=<n> server_bytes=<n>", where client chunks
(what the client sent in separate flights) count its round trips.
"""
import argparse
import asyncio
import sys


async def pump(reader, writer, delay, counts, key):
    """Forwards one direction; each chunk leaves delay seconds after it arrived, in order, so a
    long reply split into many chunks is delayed once, not once per chunk."""
    loop = asyncio.get_running_loop()
    queue = asyncio.Queue()

    async def send():
        while True:
            due, data = await queue.get()
            if data is None:
                break
            wait = due - loop.time()
            if wait > 0:
                await asyncio.sleep(wait)
            writer.write(data)
            await writer.drain()

    sender = asyncio.ensure_future(send())
    try:
        while True:
            data = await reader.read(65536)
            if not data:
                break
            counts[key + "_chunks"] += 1
            counts[key + "_bytes"] += len(data)
            queue.put_nowait((loop.time() + delay, data))
    except ConnectionError:
        pass
    finally:
        queue.put_nowait((0, None))
        try:
            await sender
        except ConnectionError:
            pass
        try:
            writer.close()
        except Exception:
            pass


async def handle(client_reader, client_writer, target_port, delay, stats_file):
    counts = {"client_chunks": 0, "client_bytes": 0, "server_chunks": 0, "server_bytes": 0}
    try:
        server_reader, server_writer = await asyncio.open_connection("127.0.0.1", target_port)
    except OSError:
        client_writer.close()
        return
    await asyncio.gather(
        pump(client_reader, server_writer, delay, counts, "client"),
        pump(server_reader, client_writer, delay, counts, "server"),
    )
    with open(stats_file, "a") as f:
        f.write(" ".join(f"{k}={v}" for k, v in counts.items()) + "\n")


async def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("target_port", type=int)
    parser.add_argument("rtt_ms", type=float)
    parser.add_argument("stats_file")
    parser.add_argument("--seconds", type=float, default=1800)
    args = parser.parse_args()
    delay = args.rtt_ms / 2000.0
    server = await asyncio.start_server(
        lambda r, w: handle(r, w, args.target_port, delay, args.stats_file), "127.0.0.1", 0)
    print("PORT", server.sockets[0].getsockname()[1], flush=True)
    async with server:
        try:
            await asyncio.wait_for(server.serve_forever(), timeout=args.seconds)
        except asyncio.TimeoutError:
            pass


if __name__ == "__main__":
    try:
        asyncio.run(main())
    except KeyboardInterrupt:
        sys.exit(0)
