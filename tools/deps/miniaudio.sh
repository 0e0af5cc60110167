#!/usr/bin/env bash
# miniaudio's single header from Debian's source tarball (checked by apt against the signed
# index), installed as $ZARNOTH_DEPS_PREFIX/include/miniaudio.h with a CMake config
# (find_package(miniaudio) -> miniaudio::miniaudio). Skipped when already installed.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
deps_name=miniaudio
. "$here/lib/common.sh"

pinned=0.11.22
recipe=8
key=$(deps_stamp_key "$pinned" "$recipe")
if deps_is_built "$key" && [ -f "$deps_prefix/include/miniaudio.h" ]; then
  deps_log "miniaudio $(deps_built_version miniaudio) already in $deps_prefix"
  exit 0
fi

deps_workdir
deps_fetch miniaudio trixie "$pinned" 0.11 --tar-only
tar -xf "$deps_src_tar" -C "$deps_work" --wildcards '*/miniaudio.h' ||
  deps_die "no miniaudio.h in $(basename "$deps_src_tar")"
header=$(find "$deps_work" -name miniaudio.h -not -path '*/extras/*' | head -1)
[ -n "$header" ] || deps_die "no top-level miniaudio.h in $(basename "$deps_src_tar")"
header_version=$(awk '/#define MA_VERSION_(MAJOR|MINOR|REVISION)/ { printf "%s%s", sep, $3; sep = "." }' "$header")
[ "$header_version" = "$deps_src_upstream" ] ||
  deps_die "miniaudio.h says $header_version, the package says $deps_src_upstream"

# The decoder's file, memory and stream set-ups uninitialise a backend twice when the format
# conversion after it fails (a damaged song: a rate or channel count of 0), the second time
# through the address of its pointer. ma_decoder__postinit has already released it, so the
# second release goes.
twice='pDecoder->pBackendVTable->onUninit(pDecoder->pBackendUserData, &pDecoder->pBackend, &pDecoder->allocationCallbacks);'
[ "$(grep -cF "$twice" "$header")" = 3 ] || deps_die "miniaudio.h: the decoder's double release is not where 0.11.22 has it"
sed -i "s|$(printf '%s' "$twice" | sed 's/[][\\.*^$|&]/\\&/g')|/* released by ma_decoder__postinit */|" "$header"
[ "$(grep -cF "$twice" "$header")" = 0 ] || deps_die "miniaudio.h: the decoder's double release was not taken out"

# The FLAC reader's binary-search seek scales its step by a compression ratio that is infinite
# (or negative) when a damaged file's first frame sits at the start of the search; the float step
# is then converted to an unsigned integer, which C leaves undefined. The step is kept inside
# the search range instead, where the next line clamps it anyway.
step='targetByte = lastSuccessfulSeekOffset + (ma_uint64)(((ma_int64)((pcmFrameIndex-pcmRangeLo) * pFlac->channels * pFlac->bitsPerSample)/8.0f) * approxCompressionRatio);'
[ "$(grep -cF "$step" "$header")" = 1 ] || deps_die "miniaudio.h: the FLAC seek step is not where 0.11.22 has it"
STEP="$step" perl -0pi -e 's/\Q$ENV{STEP}\E/{ const float step = ((ma_int64)((pcmFrameIndex-pcmRangeLo) * pFlac->channels * pFlac->bitsPerSample)\/8.0f) * approxCompressionRatio; const ma_uint64 room = byteRangeHi - lastSuccessfulSeekOffset; targetByte = lastSuccessfulSeekOffset + (step > 0.0f ? (step < (float)room ? (ma_uint64)step : room) : 0); }/' "$header"
[ "$(grep -cF "$step" "$header")" = 0 ] || deps_die "miniaudio.h: the FLAC seek step was not replaced"

# Its seeks read frame headers into the current frame without decoding it, so a damaged file can
# leave a frame whose block size or channels no longer match the decoded samples, and the next
# read runs past them. Each of the three sample readers now ends the frame there instead.
frame='unsigned int channelCount = ma_dr_flac__get_channel_count_from_channel_assignment(pFlac->currentFLACFrame.header.channelAssignment);'
[ "$(grep -cF "$frame" "$header")" = 3 ] || deps_die "miniaudio.h: the FLAC sample readers are not where 0.11.22 has them"
FRAME="$frame" perl -0pi -e 's/\Q$ENV{FRAME}\E/$ENV{FRAME} { unsigned int k; ma_bool32 stale = channelCount != pFlac->channels || pFlac->currentFLACFrame.header.blockSizeInPCMFrames > pFlac->maxBlockSizeInPCMFrames || pFlac->currentFLACFrame.pcmFramesRemaining > pFlac->currentFLACFrame.header.blockSizeInPCMFrames; for (k = 0; k < channelCount && !stale; ++k) stale = pFlac->currentFLACFrame.subframes[k].pSamplesS32 == NULL; if (stale) { pFlac->currentFLACFrame.pcmFramesRemaining = 0; break; } }/g' "$header"
[ "$(grep -c 'ma_bool32 stale = channelCount' "$header")" = 3 ] || deps_die "miniaudio.h: the FLAC sample readers were not guarded"

# Its WAV reader skips the rest of a format chunk by a size cast to int: a damaged chunk size
# makes that a seek backwards, and the chunk loop reads the same chunks for ever. Such a size
# is refused instead.
skip='if (pWav->onSeek(pWav->pUserData, (int)(header.sizeInBytes - bytesReadSoFar), ma_dr_wav_seek_origin_current) == MA_FALSE) {'
[ "$(grep -cF "$skip" "$header")" = 1 ] || deps_die "miniaudio.h: the WAV format chunk skip is not where 0.11.22 has it"
SKIP="$skip" perl -0pi -e 's/\Q$ENV{SKIP}\E/if (header.sizeInBytes < bytesReadSoFar || header.sizeInBytes - bytesReadSoFar > 0x7FFFFFFF || pWav->onSeek(pWav->pUserData, (int)(header.sizeInBytes - bytesReadSoFar), ma_dr_wav_seek_origin_current) == MA_FALSE) {/' "$header"
[ "$(grep -cF "$skip" "$header")" = 0 ] || deps_die "miniaudio.h: the WAV format chunk skip was not bounded"

# Its MS-ADPCM reader checks a block's predictors against its coefficient tables but only
# returns: the block's two cached frames and the rest of its bytes are then decoded on the next
# read with the bad predictor, past the end of the tables. A bad predictor ends the stream.
bad='(?<=ma_dr_wav_countof\((?:coeff1Table|coeff2Table)\)\) \{)(\s*)return totalFramesRead;'
[ "$(grep -cE 'predictor\[[01]\] >= ma_dr_wav_countof\(coeff[12]Table\)\) \{$' "$header")" = 2 ] ||
  deps_die "miniaudio.h: the MS-ADPCM predictor checks are not where 0.11.22 has them"
BAD="$bad" perl -0pi -e 's/$ENV{BAD}/$1pWav->msadpcm.cachedFrameCount = 0; pWav->msadpcm.bytesRemainingInBlock = 0; pWav->readCursorInPCMFrames = pWav->totalPCMFrameCount;$1return totalFramesRead;/g' "$header"
[ "$(grep -c 'msadpcm.bytesRemainingInBlock = 0; pWav->readCursorInPCMFrames = pWav->totalPCMFrameCount;' "$header")" = 2 ] ||
  deps_die "miniaudio.h: the MS-ADPCM predictor checks were not made to end the stream"

# Its MS-ADPCM step size grows by up to three times a nibble with no ceiling, so a damaged block
# overflows the next step's multiplication (signed, which C leaves undefined) within a few dozen
# samples. The step is held below the largest size whose product with the adaptation table fits.
[ "$(grep -cE 'msadpcm\.delta\[[01]\] < 16\) \{$' "$header")" = 4 ] ||
  deps_die "miniaudio.h: the MS-ADPCM step floors are not where 0.11.22 has them"
perl -0pi -e 's/(if \(pWav->msadpcm\.delta\[([01])\] < 16\) \{\s*pWav->msadpcm\.delta\[\2\] = 16;\s*\})/$1 if (pWav->msadpcm.delta[$2] > 0x7FFFFFFF \/ 768) { pWav->msadpcm.delta[$2] = 0x7FFFFFFF \/ 768; }/g' "$header"
[ "$(grep -cF '> 0x7FFFFFFF / 768) { pWav->msadpcm.delta[' "$header")" = 4 ] ||
  deps_die "miniaudio.h: the MS-ADPCM step sizes were not given a ceiling"

# Its MP3 Huffman reader reads its bit cache ahead of the frame's main data, and on a damaged
# frame it decodes from there, into the decoder's scratch bytes left over from earlier frames
# (never written for this one): the same frame decodes differently after a seek. The scratch
# bytes after the main data are cleared, so a damaged frame always decodes the same.
reserve='ma_dr_mp3_bs_init(&s->bs, s->maindata, bytes_have + frame_bytes);'
[ "$(grep -cF "$reserve" "$header")" = 1 ] || deps_die "miniaudio.h: the MP3 reservoir restore is not where 0.11.22 has it"
RESERVE="$reserve" perl -0pi -e 's/\Q$ENV{RESERVE}\E/$ENV{RESERVE} if (bytes_have + frame_bytes < (int)sizeof(s->maindata)) { MA_DR_MP3_ZERO_MEMORY(s->maindata + bytes_have + frame_bytes, sizeof(s->maindata) - (bytes_have + frame_bytes)); }/' "$header"
[ "$(grep -cF 'MA_DR_MP3_ZERO_MEMORY(s->maindata + bytes_have + frame_bytes' "$header")" = 1 ] ||
  deps_die "miniaudio.h: the MP3 scratch after the main data was not cleared"

install -d "$deps_prefix/include" "$deps_prefix/lib/cmake/miniaudio"
install -m 644 "$header" "$deps_prefix/include/miniaudio.h"
cat >"$deps_prefix/lib/cmake/miniaudio/miniaudioConfig.cmake" <<'CONFIG'
# miniaudio (single header). One source file of the user defines MINIAUDIO_IMPLEMENTATION.
include(CMakeFindDependencyMacro)
find_dependency(Threads)
get_filename_component(_miniaudio_prefix "${CMAKE_CURRENT_LIST_DIR}/../../.." ABSOLUTE)
if(NOT TARGET miniaudio::miniaudio)
  add_library(miniaudio::miniaudio INTERFACE IMPORTED)
  set_target_properties(miniaudio::miniaudio PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES "${_miniaudio_prefix}/include"
    INTERFACE_LINK_LIBRARIES "Threads::Threads;m;${CMAKE_DL_LIBS}")
endif()
unset(_miniaudio_prefix)
CONFIG
cat >"$deps_prefix/lib/cmake/miniaudio/miniaudioConfigVersion.cmake" <<CONFIG
set(PACKAGE_VERSION "$deps_src_upstream")
if(PACKAGE_FIND_VERSION VERSION_LESS_EQUAL PACKAGE_VERSION)
  set(PACKAGE_VERSION_COMPATIBLE TRUE)
endif()
CONFIG
deps_write_stamp "$key" "$deps_src_version"
deps_done "installed miniaudio $deps_src_version into $deps_prefix"
