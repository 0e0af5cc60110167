// A fresh object system on a synthetic data root for each test, with helpers that put built
// data into the game heap and give a fighter object a skeleton.
#pragma once
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "battle/object/btl_obj.h"
#include "battle/object/btl_obj_anim.h"
#include "battle/object/btl_res.h"
#include "platform/file_env.h"
#include "support/btl_obj_files.h"
#include "sys/file.h"
#include "sys/heap.h"
#include "vu0/vu0.h"

class BtlObjFixture : public FileEnvTest {
protected:
    void SetUp() override {
        FileEnvTest::SetUp();
        TestMem_MapGameRegions();
        Heap_ResetForTest();
        File_InitRequests();
        Vu0_Init();
        gBtlResetVec = Vec4{};
        BtlObj_Init(1);
    }
    void TearDown() override {
        BtlObj_Term();
        FileEnvTest::TearDown();
    }
    // Bytes in a new game-heap block.
    static GAddr Put(const ObjBytes &b) {
        GAddr a = Heap_Alloc(static_cast<int>(b.size() + 16), 64, 0, kHeapAny);
        memset(Port_Ptr(a), 0, b.size() + 16);
        memcpy(Port_Ptr(a), b.data(), b.size());
        return a;
    }
    // Disc file `id` (partition 2) holding the bytes.
    void PutFile(int id, const ObjBytes &b) {
        char rel[32];
        snprintf(rel, sizeof rel, "phnvus2/%05d.bin", id - 3400);
        Write(rel, std::string(b.begin(), b.end()));
    }
    static void Pump() {
        while (!File_UpdateRequests()) {
        }
    }
    // A fighter (id 0, with its work) whose skeleton is the bones given, one node record each.
    static BtlObj *Fighter(const std::vector<ObjBone> &bones) {
        int id = BtlObj_Create(0, 0, 1);
        BtlObj *obj = BtlObj_Get(id);
        obj->bounds = Put(ObjBoundChain(bones));
        for (const ObjBone &b : bones) obj->nodes[b.node] = Port_Addr(BtlObjPoolE0_Alloc());
        return obj;
    }
    static f32 F(float v) {
        f32 r;
        memcpy(&r.bits, &v, 4);
        return r;
    }
    static float H(f32 v) {
        float r;
        memcpy(&r, &v.bits, 4);
        return r;
    }
};
