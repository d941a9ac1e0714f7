#!/usr/bin/env bash
# Gives Windows programs and installers an Authenticode signature, SHA-256, in place, with
# osslsigncode:
#
#   sign.sh DESCRIPTION FILE...
#
# MARO_SIGN_CERT is the certificate (with its chain) in PEM, whose private key is the PEM file
# MARO_SIGN_KEY; or, without MARO_SIGN_KEY, a PKCS#12 file that holds both. MARO_SIGN_PASSWORD,
# where set, unlocks that key or file: it reaches osslsigncode on its standard input, never on a
# command line, which ps and build logs show. MARO_SIGN_TIMESTAMP_URL, where set, names an
# RFC 3161 time-stamping service, whose countersignature keeps the signature valid after the
# certificate has expired. MARO_OSSLSIGNCODE names the osslsigncode to run (default: the one on
# PATH). DESCRIPTION is the name Windows shows for a signed file, in the UAC prompt among others.
set -euo pipefail
description=$1
shift
: "${MARO_SIGN_CERT:?names no certificate}"
osslsigncode=${MARO_OSSLSIGNCODE:-osslsigncode}

if [[ -n ${MARO_SIGN_KEY:-} ]]; then
    options=(-certs "$MARO_SIGN_CERT" -key "$MARO_SIGN_KEY")
else
    options=(-pkcs12 "$MARO_SIGN_CERT")
fi
if [[ -n ${MARO_SIGN_PASSWORD:-} ]]; then
    options+=(-readpass -)
fi
if [[ -n ${MARO_SIGN_TIMESTAMP_URL:-} ]]; then
    options+=(-ts "$MARO_SIGN_TIMESTAMP_URL")
fi

for file in "$@"; do
    signed=$file.signed
    # printf is the shell's own, so the password is no process's argument either.
    printf '%s' "${MARO_SIGN_PASSWORD:-}" |
        "$osslsigncode" sign "${options[@]}" -h sha256 -n "$description" -in "$file" -out "$signed"
    chmod --reference="$file" -- "$signed"
    mv -f -- "$signed" "$file"
done
