#pragma once

#include "core/VanError.h"

#include <QHash>
#include <QString>

#include <memory>
#include <optional>
#include <variant>
#include <vector>

// A position (1-based) or a key. A text is always a key, even when it holds digits.
class CollIndex {
public:
    CollIndex(int position) : m_value(qint32(position)) {}
    CollIndex(qint64 position) : m_value(qint32(position)) {}
    CollIndex(const QString& key) : m_value(key) {}
    CollIndex(const char* key) : m_value(QString::fromUtf8(key)) {}

    bool isKey() const { return std::holds_alternative<QString>(m_value); }
    qint32 position() const { return std::get<qint32>(m_value); }
    const QString& key() const { return std::get<QString>(m_value); }

private:
    std::variant<qint32, QString> m_value;
};

// The ordered keyed collection: items in insertion order at positions 1..Count,
// each with or without a unique key; keys compare ignoring letter case.
// Errors: absent key 5, position out of range 9, repeated key 457.
// Items of class type are held as std::shared_ptr so the collection shares them,
// as callers expect of a collection of objects.
template <class T>
class Collection {
    struct Node {
        T value;
        std::optional<QString> key;
    };

public:
    Collection() = default;
    Collection(const Collection& other) { *this = other; }
    Collection& operator=(const Collection& other)
    {
        if (this == &other)
            return *this;
        Clear();
        for (const auto& n : other.m_items)
            insertAt(m_items.size(), n->value, n->key);
        return *this;
    }
    Collection(Collection&&) noexcept = default;
    Collection& operator=(Collection&&) noexcept = default;

    qint32 Count() const { return qint32(m_items.size()); }
    bool isEmpty() const { return m_items.empty(); }

    // Appends; with a key (the empty text is a key too) the key must be new.
    void Add(T item) { insertAt(m_items.size(), std::move(item), std::nullopt); }
    void Add(T item, const QString& key) { insertAt(m_items.size(), std::move(item), key); }
    void Add(T item, const std::optional<QString>& key) { insertAt(m_items.size(), std::move(item), key); }
    void Add(T item, const char* key) { insertAt(m_items.size(), std::move(item), QString::fromUtf8(key)); }

    // Inserts before or after the item at a position or under a key.
    void AddBefore(T item, const std::optional<QString>& key, const CollIndex& before)
    {
        insertAt(indexOf(before), std::move(item), key);
    }
    void AddAfter(T item, const std::optional<QString>& key, const CollIndex& after)
    {
        insertAt(indexOf(after) + 1, std::move(item), key);
    }

    T& Item(const CollIndex& index) { return node(index).value; }
    const T& Item(const CollIndex& index) const { return node(index).value; }
    T& operator()(const CollIndex& index) { return Item(index); }
    const T& operator()(const CollIndex& index) const { return Item(index); }

    void Remove(const CollIndex& index)
    {
        const size_t i = indexOf(index);
        if (m_items[i]->key)
            m_byKey.remove(fold(*m_items[i]->key));
        m_items.erase(m_items.begin() + qsizetype(i));
    }

    void Clear()
    {
        m_items.clear();
        m_byKey.clear();
    }

    bool Exists(const QString& key) const { return m_byKey.contains(fold(key)); }

    // The item under a key, or nullptr; for lookups that treat absence as normal.
    T* find(const QString& key)
    {
        auto it = m_byKey.constFind(fold(key));
        return it == m_byKey.cend() ? nullptr : &(*it)->value;
    }
    const T* find(const QString& key) const
    {
        auto it = m_byKey.constFind(fold(key));
        return it == m_byKey.cend() ? nullptr : &(*it)->value;
    }

    // The key of the item at a position, when it has one.
    const std::optional<QString>& KeyAt(qint32 position) const { return m_items[indexOf(position)]->key; }

    // Position (1-based) of the item under a key, 0 when absent.
    qint32 PositionOf(const QString& key) const
    {
        auto it = m_byKey.constFind(fold(key));
        if (it == m_byKey.cend())
            return 0;
        for (size_t i = 0; i < m_items.size(); ++i)
            if (m_items[i].get() == *it)
                return qint32(i + 1);
        return 0;
    }

    class const_iterator {
    public:
        using Inner = typename std::vector<std::unique_ptr<Node>>::const_iterator;
        explicit const_iterator(Inner it) : m_it(it) {}
        const T& operator*() const { return (*m_it)->value; }
        const T* operator->() const { return &(*m_it)->value; }
        const_iterator& operator++()
        {
            ++m_it;
            return *this;
        }
        bool operator==(const const_iterator& o) const { return m_it == o.m_it; }
        bool operator!=(const const_iterator& o) const { return m_it != o.m_it; }

    private:
        Inner m_it;
    };
    const_iterator begin() const { return const_iterator(m_items.cbegin()); }
    const_iterator end() const { return const_iterator(m_items.cend()); }

private:
    static QString fold(const QString& key) { return key.toCaseFolded(); }

    Node& node(const CollIndex& index) const
    {
        if (index.isKey()) {
            auto it = m_byKey.constFind(fold(index.key()));
            if (it == m_byKey.cend())
                Raise(VbErr::InvalidProcedureCall);
            return **it;
        }
        return *m_items[indexOf(index)];
    }

    size_t indexOf(const CollIndex& index) const
    {
        if (index.isKey()) {
            const Node* n = &node(index);
            for (size_t i = 0; i < m_items.size(); ++i)
                if (m_items[i].get() == n)
                    return i;
        }
        const qint32 p = index.isKey() ? 0 : index.position();
        if (p < 1 || p > Count())
            Raise(VbErr::SubscriptOutOfRange);
        return size_t(p - 1);
    }

    void insertAt(size_t at, T item, const std::optional<QString>& key)
    {
        auto n = std::make_unique<Node>(Node{std::move(item), key});
        if (key) {
            const QString k = fold(*key);
            if (m_byKey.contains(k))
                Raise(VbErr::DuplicateKey);
            m_byKey.insert(k, n.get());
        }
        m_items.insert(m_items.begin() + qsizetype(at), std::move(n));
    }

    std::vector<std::unique_ptr<Node>> m_items;
    QHash<QString, Node*> m_byKey;
};
