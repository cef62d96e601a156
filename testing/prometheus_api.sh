#!/bin/sh
# SPDX-FileCopyrightText: 2026 The tarn-info developers
# SPDX-License-Identifier: MIT
# A request to the HTTP API of a Prometheus server, for the fleet step and
# the rules bench: prints the answer (JSON); fails, curl saying why on
# stderr, on an HTTP error or when no answer came within SECONDS. Run as a
# command, so that it also runs inside a network namespace (ip netns exec).
# Usage: sh testing/prometheus_api.sh HOST:PORT SECONDS PATH [CURL ARGS...]
#   PATH is below /api/v1 (query, rules, alerts); CURL ARGS carry a query's
#   parameters (--data-urlencode "query=up", which the API takes as a form).
set -eu
address=$1 seconds=$2 path=$3
shift 3
exec curl -fsS --max-time "$seconds" "$@" "http://$address/api/v1/$path"
