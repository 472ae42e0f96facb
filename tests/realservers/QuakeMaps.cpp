// SPDX-License-Identifier: GPL-3.0-or-later
#include "QuakeMaps.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

namespace vantix::test {

namespace {

// Little-endian writer for the on-disk structures; every field of both BSP
// formats is a 32-bit int, 32-bit float, 16-bit int or raw bytes.
class Lump
{
public:
    Lump &i32(std::int32_t v)
    {
        std::uint32_t u;
        std::memcpy(&u, &v, 4);
        for (int s = 0; s < 32; s += 8)
            m_bytes.push_back(char((u >> s) & 0xFF));
        return *this;
    }
    Lump &f32(float v)
    {
        std::int32_t i;
        std::memcpy(&i, &v, 4);
        return i32(i);
    }
    Lump &i16(int v)
    {
        const auto u = std::uint16_t(std::int16_t(v));
        m_bytes.push_back(char(u & 0xFF));
        m_bytes.push_back(char(u >> 8));
        return *this;
    }
    Lump &bytes(std::string_view b, std::size_t width)
    {
        std::string field(b.substr(0, width));
        field.resize(width, '\0');
        m_bytes += field;
        return *this;
    }
    Lump &u8(int v)
    {
        m_bytes.push_back(char(v));
        return *this;
    }
    const std::string &data() const { return m_bytes; }

private:
    std::string m_bytes;
};

// Header (magic, version, directory of lumps) followed by the lumps, each
// padded to four bytes as the engines' loaders expect.
std::string assemble(std::string_view magic, std::int32_t version, const std::vector<std::string> &lumps)
{
    Lump header;
    if (!magic.empty())
        header.bytes(magic, magic.size());
    header.i32(version);
    std::size_t offset = header.data().size() + lumps.size() * 8;
    std::string body;
    for (const std::string &lump : lumps) {
        header.i32(std::int32_t(offset)).i32(std::int32_t(lump.size()));
        std::string padded = lump;
        padded.resize((padded.size() + 3) & ~std::size_t(3), '\0');
        body += padded;
        offset += padded.size();
    }
    return header.data() + body;
}

std::string entities(std::string_view message)
{
    std::string text = "{\n\"classname\" \"worldspawn\"\n\"message\" \"";
    text += message;
    text += "\"\n}\n"
            "{\n\"classname\" \"info_player_deathmatch\"\n\"origin\" \"0 0 64\"\n}\n"
            "{\n\"classname\" \"info_player_deathmatch\"\n\"origin\" \"128 0 64\"\n}\n"
            "{\n\"classname\" \"info_player_start\"\n\"origin\" \"0 128 64\"\n}\n";
    text.push_back('\0');
    return text;
}

} // namespace

std::string quake1Bsp(std::string_view message)
{
    enum {
        Entities,
        Planes,
        Textures,
        Vertexes,
        Visibility,
        Nodes,
        Texinfo,
        Faces,
        Lighting,
        Clipnodes,
        Leafs,
        Marksurfaces,
        Edges,
        Surfedges,
        Models,
        Count
    };
    constexpr int ContentsEmpty = -1;
    constexpr int ContentsSolid = -2;
    std::vector<std::string> lumps(Count);
    lumps[Entities] = entities(message);
    // The floor: normal (0,0,1), distance 0, axial type Z.
    lumps[Planes] = Lump().f32(0).f32(0).f32(1).f32(0).i32(2).data();
    lumps[Textures] = Lump().i32(0).data(); // no miptex
    // Node 0 on the floor plane: above is leaf 1 (empty), below leaf 0 (solid).
    lumps[Nodes] = Lump()
                       .i32(0)
                       .i16(-2)
                       .i16(-1)
                       .i16(-4096)
                       .i16(-4096)
                       .i16(-4096)
                       .i16(4096)
                       .i16(4096)
                       .i16(4096)
                       .i16(0)
                       .i16(0)
                       .data();
    Lump leafs;
    leafs.i32(ContentsSolid).i32(-1);
    for (int v : {0, 0, 0, 0, 0, 0})
        leafs.i16(v);
    leafs.i16(0).i16(0).u8(0).u8(0).u8(0).u8(0);
    leafs.i32(ContentsEmpty).i32(-1);
    for (int v : {-4096, -4096, 0, 4096, 4096, 4096})
        leafs.i16(v);
    leafs.i16(0).i16(0).u8(0).u8(0).u8(0).u8(0);
    lumps[Leafs] = leafs.data();
    // The player hulls collide with the same floor.
    lumps[Clipnodes] = Lump().i32(0).i16(ContentsEmpty).i16(ContentsSolid).data();
    // World model: bounds, origin, head nodes of the four hulls, leaf and face counts.
    Lump model;
    for (float v : {-4096.f, -4096.f, -4096.f, 4096.f, 4096.f, 4096.f, 0.f, 0.f, 0.f})
        model.f32(v);
    for (int v : {0, 0, 0, 0, 1, 0, 0})
        model.i32(v);
    lumps[Models] = model.data();
    return assemble({}, 29, lumps);
}

std::string quake3Bsp(std::string_view message)
{
    enum {
        Entities,
        Shaders,
        Planes,
        Nodes,
        Leafs,
        LeafSurfaces,
        LeafBrushes,
        Models,
        Brushes,
        BrushSides,
        DrawVerts,
        DrawIndexes,
        Fogs,
        Surfaces,
        Lightmaps,
        LightGrid,
        Visibility,
        Count
    };
    std::vector<std::string> lumps(Count);
    lumps[Entities] = entities(message);
    // One shader, content flag 1 (solid), for the floor brush.
    lumps[Shaders] = Lump().bytes("textures/common/caulk", 64).i32(0).i32(1).data();
    // Planes of a box under the floor: top z=0, bottom z=-64 and four walls.
    Lump planes;
    const std::array<std::array<float, 4>, 6> box{
        {{0, 0, 1, 0}, {0, 0, -1, 64}, {1, 0, 0, 4096}, {-1, 0, 0, 4096}, {0, 1, 0, 4096}, {0, -1, 0, 4096}}};
    for (const auto &p : box)
        planes.f32(p[0]).f32(p[1]).f32(p[2]).f32(p[3]);
    lumps[Planes] = planes.data();
    // Node 0 on the floor plane: in front leaf 1 (open air), behind leaf 0 (the floor).
    Lump node;
    node.i32(0).i32(-2).i32(-1);
    for (int v : {-4096, -4096, -4096, 4096, 4096, 4096})
        node.i32(v);
    lumps[Nodes] = node.data();
    Lump leafs;
    // leaf 0: the floor, cluster 0, holds brush 0
    leafs.i32(0).i32(0);
    for (int v : {-4096, -4096, -64, 4096, 4096, 0})
        leafs.i32(v);
    leafs.i32(0).i32(0).i32(0).i32(1);
    // leaf 1: the air above
    leafs.i32(0).i32(0);
    for (int v : {-4096, -4096, 0, 4096, 4096, 4096})
        leafs.i32(v);
    leafs.i32(0).i32(0).i32(1).i32(0);
    lumps[Leafs] = leafs.data();
    lumps[LeafBrushes] = Lump().i32(0).data();
    Lump model;
    for (float v : {-4096.f, -4096.f, -4096.f, 4096.f, 4096.f, 4096.f})
        model.f32(v);
    model.i32(0).i32(0).i32(0).i32(1);
    lumps[Models] = model.data();
    lumps[Brushes] = Lump().i32(0).i32(6).i32(0).data();
    Lump sides;
    for (int p = 0; p < 6; ++p)
        sides.i32(p).i32(0);
    lumps[BrushSides] = sides.data();
    return assemble("IBSP", 46, lumps);
}

} // namespace vantix::test
