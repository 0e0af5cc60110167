/*
 * Queues a small DMA packet that waits for the VU1 program to end, then writes the marker code
 * through A+D.
 */
#include "port/overlay/gs_marker.h"

#include "gfx/dma.h"

void Port_GsMarker(int code) {
    GsQword packet[3] = {};
    packet[0].d[0] = Dma_Tag(kDmaTagCnt, 2, 0);
    packet[0].d[1] = Vif_Pair(kVifCodeFlushe, kVifCodeDirect | 2);
    packet[1].d[0] = Gif_Tag(1, 1, 0, 1);
    packet[1].d[1] = kGifAd;
    packet[2].d[0] = static_cast<u32>(code);
    packet[2].d[1] = kGsMarkerReg;
    Dma_AddData(packet, sizeof(packet));
}
