#pragma once

#include <cstddef>
#include <memory>
#include <vector>

// The storage of one list of map records: each record in a heap node of its own, in insertion
// order. A record never moves, so pointers to it stay valid while records are added (or other
// records erased) until it is erased itself or the list is cleared.
//
// The map scans these lists on every add (names must stay unique), so lookups walk a plain
// array of pointers.
template <typename T> class RecordList
{
public:
    RecordList() = default;
    ~RecordList() { clear(); }
    RecordList(const RecordList &) = delete;
    RecordList &operator=(const RecordList &) = delete;

    int size() const { return int(m_nodes.size()); }
    // Null for an index outside the list.
    T *at(int index) const
    {
        return index >= 0 && size_t(index) < m_nodes.size() ? m_nodes[size_t(index)] : nullptr;
    }
    T *const *begin() const { return m_nodes.data(); }
    T *const *end() const { return m_nodes.data() + m_nodes.size(); }

    T *append(const T &record)
    {
        std::unique_ptr<T> node(new T(record));
        m_nodes.push_back(node.get());
        return node.release();
    }

    void eraseAt(int index)
    {
        delete m_nodes[size_t(index)];
        m_nodes.erase(m_nodes.begin() + index);
    }

    void clear()
    {
        for (T *node : m_nodes)
            delete node;
        m_nodes.clear();
    }

private:
    std::vector<T *> m_nodes;
};
