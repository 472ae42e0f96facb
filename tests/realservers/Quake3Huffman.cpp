// SPDX-License-Identifier: GPL-3.0-or-later
#include "Quake3Huffman.h"

#include <array>
#include <deque>
#include <vector>

namespace vantix::test {

namespace {

// Symbols 0 to 255 are bytes, 256 marks the not-yet-transmitted leaf and 257 any internal node, so
// m_location needs 257 entries.
constexpr int kNotYetTransmitted = 256;
constexpr int kInternal = 257;

// The coder keeps a tree (for codes) and a list of nodes ordered by weight
// (for the sibling property). Nodes of equal weight form a block whose
// leader is reached through a shared slot ("head"); moving the leader means
// rewriting the slot. Encoder and decoder evolve the same structure, so the
// update must be exactly the engine's.
struct Node
{
    Node *left = nullptr;
    Node *right = nullptr;
    Node *parent = nullptr;
    Node *next = nullptr;
    Node *prev = nullptr;
    // Points into m_slots; all nodes of one weight block share a slot, which holds the block's
    // leader, or null once the block is gone.
    Node **head = nullptr;
    int weight = 0;
    int symbol = kInternal;
};

class Tree
{
public:
    // Starts with a lone not-yet-transmitted leaf of weight 0 that is root, list head and
    // m_location[256]; m_listHead never moves afterwards.
    Tree()
    {
        Node *nyt = newNode();
        nyt->symbol = kNotYetTransmitted;
        m_root = m_listHead = m_location[kNotYetTransmitted] = nyt;
    }

    Node *root() const { return m_root; }
    Node *location(int symbol) const { return m_location[std::size_t(symbol)]; }

    // A seen byte only increments its leaf. An unseen one inserts a weight-1 internal node and
    // then a weight-1 leaf right after the NYT head, each joining the following block when it also
    // weighs 1. It hangs the internal node where NYT was, with NYT on the left and the leaf on the
    // right, then increments from the internal node's parent, since that node's weight already
    // counts the leaf. On an empty tree the internal node becomes root, so NYT's code is 0 and the
    // byte's is 1.
    void addReference(unsigned char ch)
    {
        if (m_location[ch] != nullptr) {
            increment(m_location[ch]);
            return;
        }
        // A new symbol: the NYT leaf splits into an internal node whose
        // children are the NYT leaf and the symbol's leaf.
        Node *inner = newNode();
        Node *leaf = newNode();
        inner->symbol = kInternal;
        inner->weight = 1;
        inner->next = m_listHead->next;
        if (m_listHead->next) {
            m_listHead->next->prev = inner;
            if (m_listHead->next->weight == 1) {
                inner->head = m_listHead->next->head;
            } else {
                inner->head = newSlot();
                *inner->head = inner;
            }
        } else {
            inner->head = newSlot();
            *inner->head = inner;
        }
        m_listHead->next = inner;
        inner->prev = m_listHead;

        leaf->symbol = ch;
        leaf->weight = 1;
        leaf->next = m_listHead->next;
        if (m_listHead->next) {
            m_listHead->next->prev = leaf;
            if (m_listHead->next->weight == 1) {
                leaf->head = m_listHead->next->head;
            } else {
                leaf->head = newSlot();
                *leaf->head = inner;
            }
        } else {
            leaf->head = newSlot();
            *leaf->head = leaf;
        }
        m_listHead->next = leaf;
        leaf->prev = m_listHead;

        if (m_listHead->parent) {
            if (m_listHead->parent->left == m_listHead)
                m_listHead->parent->left = inner;
            else
                m_listHead->parent->right = inner;
        } else {
            m_root = inner;
        }
        inner->right = leaf;
        inner->left = m_listHead;
        inner->parent = m_listHead->parent;
        m_listHead->parent = leaf->parent = inner;
        m_location[ch] = leaf;
        increment(inner->parent);
    }

private:
    // Deque push_back leaves existing elements in place, so the raw pointers handed out here stay
    // valid for the tree's lifetime.
    Node *newNode()
    {
        m_nodes.emplace_back();
        return &m_nodes.back();
    }
    Node **newSlot()
    {
        m_slots.push_back(nullptr);
        return &m_slots.back();
    }

    void swapInTree(Node *a, Node *b)
    {
        Node *pa = a->parent;
        Node *pb = b->parent;
        if (pa) {
            if (pa->left == a)
                pa->left = b;
            else
                pa->right = b;
        } else {
            m_root = b;
        }
        if (pb) {
            if (pb->left == b)
                pb->left = a;
            else
                pb->right = a;
        } else {
            m_root = a;
        }
        a->parent = pb;
        b->parent = pa;
    }

    // When the two nodes were neighbours, the swapped links point at the nodes themselves; those
    // links are redirected to the other node before the neighbours are relinked.
    static void swapInList(Node *a, Node *b)
    {
        std::swap(a->next, b->next);
        std::swap(a->prev, b->prev);
        if (a->next == a)
            a->next = b;
        if (b->next == b)
            b->next = a;
        if (a->next)
            a->next->prev = a;
        if (b->next)
            b->next->prev = b;
        if (a->prev)
            a->prev->next = a;
        if (b->prev)
            b->prev->next = b;
    }

    // Before the weight rises, a node that shares its weight with the next node trades places with
    // its block leader in the list, and also in the tree unless the leader is its parent, so the
    // list stays sorted. It then leaves its block, joins the next one if the new weight matches or
    // else opens a fresh slot, and updates its parent the same way.
    void increment(Node *node)
    {
        if (!node)
            return;
        if (node->next && node->next->weight == node->weight) {
            Node *leader = *node->head;
            if (leader != node->parent)
                swapInTree(leader, node);
            swapInList(leader, node);
        }
        if (node->prev && node->prev->weight == node->weight)
            *node->head = node->prev;
        else
            *node->head = nullptr; // the slot is no longer used
        ++node->weight;
        if (node->next && node->next->weight == node->weight) {
            node->head = node->next->head;
        } else {
            node->head = newSlot();
            *node->head = node;
        }
        if (node->parent) {
            increment(node->parent);
            // After the parent's own update the parent can sit right before the node; the two are
            // swapped back in the list, and leadership passes to the parent if the node held it.
            if (node->prev == node->parent) {
                swapInList(node, node->parent);
                if (*node->head == node)
                    *node->head = node->parent;
            }
        }
    }

    std::deque<Node> m_nodes; // stable addresses
    std::deque<Node *> m_slots;
    std::array<Node *, 257> m_location{};
    Node *m_root = nullptr;
    Node *m_listHead = nullptr;
};

class BitWriter
{
public:
    // Fills each byte from its lowest bit up and starts a zero byte every eight bits, so the bits
    // 1, 0, 1 give the byte 0x05.
    void put(int bit)
    {
        if ((m_bits & 7) == 0)
            m_bytes.push_back('\0');
        m_bytes.back() = char(m_bytes.back() | (bit << (m_bits & 7)));
        ++m_bits;
    }
    QByteArray bytes() const { return m_bytes; }

private:
    QByteArray m_bytes;
    long long m_bits = 0;
};

// Recurses to the root first so bits come out from root to leaf, each level writing 1 for a right
// turn; a leaf that is the root costs no bits.
void sendPath(const Node *node, const Node *child, BitWriter &out)
{
    if (node->parent)
        sendPath(node->parent, node, out);
    if (child)
        out.put(node->right == child ? 1 : 0);
}

} // namespace

QByteArray quake3HuffmanCompress(const QByteArray &plain)
{
    Tree tree;
    BitWriter bits;
    // Encoding "AA": the first A sends NYT's empty path and then its 8 bits, high bit first; the
    // second sends the single bit 1, so 9 bits fill two bytes after the length.
    for (const char c : plain) {
        const auto ch = static_cast<unsigned char>(c);
        if (const Node *leaf = tree.location(ch)) {
            sendPath(leaf, nullptr, bits);
        } else {
            sendPath(tree.location(kNotYetTransmitted), nullptr, bits);
            for (int i = 7; i >= 0; --i)
                bits.put((ch >> i) & 1);
        }
        tree.addReference(ch);
    }
    QByteArray out;
    // Two-byte big-endian length, e.g. 300 bytes gives 0x01 0x2C.
    out.append(char((plain.size() >> 8) & 0xFF)).append(char(plain.size() & 0xFF));
    return out + bits.bytes();
}

QByteArray quake3HuffmanDecompress(const QByteArray &packed)
{
    if (packed.size() < 2)
        return {};
    // An empty result comes back both for a count of zero and for input that runs out of bits
    // partway through a symbol.
    const int count = (static_cast<unsigned char>(packed[0]) << 8) | static_cast<unsigned char>(packed[1]);
    const long long totalBits = (packed.size() - 2) * 8LL;
    long long bit = 0;
    const auto next = [&]() -> int {
        if (bit >= totalBits)
            return -1;
        const int b = (static_cast<unsigned char>(packed[qsizetype(2 + bit / 8)]) >> (bit % 8)) & 1;
        ++bit;
        return b;
    };
    Tree tree;
    QByteArray out;
    for (int i = 0; i < count; ++i) {
        const Node *node = tree.root();
        while (node && node->symbol == kInternal) {
            const int b = next();
            if (b < 0)
                return {};
            node = b ? node->right : node->left;
        }
        if (!node)
            return {};
        int ch = node->symbol;
        if (ch == kNotYetTransmitted) {
            ch = 0;
            for (int k = 0; k < 8; ++k) {
                const int b = next();
                if (b < 0)
                    return {};
                ch = (ch << 1) | b;
            }
        }
        out.append(char(ch));
        // Updating with every decoded byte, as the encoder does after sending one, keeps both
        // trees identical, so the next code means the same symbol.
        tree.addReference(static_cast<unsigned char>(ch));
    }
    return out;
}

} // namespace vantix::test
