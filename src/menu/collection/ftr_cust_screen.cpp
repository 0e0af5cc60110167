// The fighter customisation screen's frame loop.
#include <cstring>

#include "menu/collection/ftr_cust.h"
#include "port/core/log.h"
#include "sys/heap.h"

int FtrCust_Run(int) {
    const GAddr a = Heap_Alloc(sizeof(FtrCust), 16, 0, kHeapAny);
    if (!a) {
        Port_Log(LogArea::Menu, LogLevel::Error, LogStream::Err,
                 "qor: fighter customisation: no room in the game heap\n");
        return 0;
    }
    memset(Port_Ptr<FtrCust>(a), 0, sizeof(FtrCust));
    gFtrCust.addr = a;
    // The screen's clips and input are not built yet: back to the family's top menu.
    Heap_Free(a);
    gFtrCust = {};
    return 0;
}
