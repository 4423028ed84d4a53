// A change event: an ordered list of subscribers (an object and one of its operations).
#pragma once

#include <array>
#include <atomic>
#include <cstring>
#include <functional>
#include <memory>
#include <typeindex>
#include <vector>

/// Subscribers are called in order, synchronously, by Raise. Adding or removing builds a new list
/// and swaps it in with a compare-and-swap loop, so a raise always walks the list it read first.
class Event {
public:
    template <class T>
    void Add(T* object, void (T::*operation)()) {
        Subscriber s{object, KeyOf(operation), [object, operation] { (object->*operation)(); }};
        Update([&](List& list) { list.push_back(s); });
    }

    /// Takes out the first entry with the same object and the same operation.
    template <class T>
    void Remove(T* object, void (T::*operation)()) {
        Key key = KeyOf(operation);
        Update([&](List& list) {
            for (auto it = list.begin(); it != list.end(); ++it)
                if (it->object == object && it->key == key) {
                    list.erase(it);
                    return;
                }
        });
    }

    void Raise() const {
        std::shared_ptr<const List> list = list_.load();
        if (!list) return;
        for (const Subscriber& s : *list) s.call();
    }

    std::size_t Count() const {
        auto list = list_.load();
        return list ? list->size() : 0;
    }

private:
    struct Key {
        std::type_index type = typeid(void);
        std::array<unsigned char, 2 * sizeof(void*)> bytes{};
        friend bool operator==(const Key&, const Key&) = default;
    };
    struct Subscriber {
        const void* object;
        Key key;
        std::function<void()> call;
    };
    using List = std::vector<Subscriber>;

    template <class T>
    static Key KeyOf(void (T::*operation)()) {
        static_assert(sizeof(operation) <= sizeof(Key::bytes));
        Key key{typeid(T), {}};
        std::memcpy(key.bytes.data(), &operation, sizeof(operation));
        return key;
    }

    template <class F>
    void Update(F&& change) {
        std::shared_ptr<const List> seen = list_.load();
        for (;;) {
            auto next = std::make_shared<List>(seen ? *seen : List{});
            change(*next);
            if (list_.compare_exchange_weak(seen, std::shared_ptr<const List>(std::move(next)))) return;
        }
    }

    std::atomic<std::shared_ptr<const List>> list_;
};
