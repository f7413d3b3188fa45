// kvArray: the engine's growable array (element pointer, capacity, count).
//
// Every list in the engine grows by one rule: when more room is needed the capacity
// becomes max(2 x capacity, needed), and newly allocated elements start zeroed. The
// array is a plain record without a destructor so that records holding arrays can
// themselves live in arrays; its owner calls Free.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <type_traits>

template <class T>
struct kvArray {
    static_assert(std::is_trivially_copyable_v<T>, "kvArray moves its elements as bytes");

    T* data = nullptr;
    int32_t capacity = 0;
    int32_t count = 0;

    T& operator[](int32_t i) { return data[i]; }
    const T& operator[](int32_t i) const { return data[i]; }
    T* begin() { return data; }
    T* end() { return data + count; }
    const T* begin() const { return data; }
    const T* end() const { return data + count; }

    // Makes room for n more elements and zeroes the n elements after count. Returns the
    // old count (the index of the first new element), or -1 with the array unchanged.
    int32_t Reserve(int32_t n)
    {
        if (n < 0 || count > std::numeric_limits<int32_t>::max() - n || !FitsInAnObject(n))
            return -1;
        int32_t needed = count + n;
        if (needed > capacity && !Grow(needed))
            return -1;
        if (n > 0)
            std::memset(static_cast<void*>(data + count), 0, size_t(n) * sizeof(T));
        return count;
    }

    // Appends one element; returns its index or -1 when nothing was added.
    int32_t Add(const T& value)
    {
        int32_t index = Reserve(1);
        if (index < 0)
            return -1;
        data[index] = value;
        count = index + 1;
        return index;
    }

    // Makes the array exactly n elements long; new elements are zeroed. 0 or -1.
    int32_t Resize(int32_t n)
    {
        if (n < 0)
            return -1;
        if (n > count && Reserve(n - count) < 0)
            return -1;
        count = n;
        return 0;
    }

    // Appends n raw bytes (byte arrays only); returns the old count or -1.
    int32_t AppendBytes(const void* bytes, int32_t n)
    {
        static_assert(sizeof(T) == 1, "AppendBytes is for byte arrays");
        if (n < 0 || count > std::numeric_limits<int32_t>::max() - n)
            return -1;
        int32_t needed = count + n;
        if (needed > capacity && !Grow(needed))
            return -1;
        if (n > 0)
            std::memcpy(data + count, bytes, size_t(n));
        int32_t old = count;
        count = needed;
        return old;
    }

    // Removes element i, closing the gap.
    void RemoveAt(int32_t i)
    {
        std::memmove(static_cast<void*>(data + i), data + i + 1, size_t(count - i - 1) * sizeof(T));
        --count;
    }

    void Free()
    {
        std::free(data);
        data = nullptr;
        capacity = 0;
        count = 0;
    }

private:
    // Whether n elements fit in one object; on a 32-bit target a count that the int32_t
    // limit allows can still be more bytes than the address space holds.
    static bool FitsInAnObject(int32_t n)
    {
        return uint64_t(n) * sizeof(T) <= uint64_t(PTRDIFF_MAX);
    }

    bool Grow(int32_t needed)
    {
        int64_t doubled = int64_t(capacity) * 2;
        int64_t target = doubled > needed ? doubled : needed;
        if (target > std::numeric_limits<int32_t>::max())
            target = std::numeric_limits<int32_t>::max();
        if (uint64_t(target) > SIZE_MAX / sizeof(T))
            return false;
        void* grown = std::realloc(static_cast<void*>(data), size_t(target) * sizeof(T));
        if (!grown)
            return false;
        data = static_cast<T*>(grown);
        std::memset(static_cast<void*>(data + capacity), 0, size_t(target - capacity) * sizeof(T));
        capacity = int32_t(target);
        return true;
    }
};

using kvByteArray = kvArray<uint8_t>;

// A kvArray of counted references: storing takes a reference, overwriting or removing
// drops one. T is any engine class (derived from kvcReference).
template <class T>
struct kvRefArray {
    kvArray<T*> items;

    int32_t Count() const { return items.count; }
    T* operator[](int32_t i) const { return items.data[i]; }
    T** begin() { return items.begin(); }
    T** end() { return items.end(); }
    T* const* begin() const { return items.begin(); }
    T* const* end() const { return items.end(); }

    // Appends object with a reference; returns its index or -1.
    int32_t Append(T* object)
    {
        int32_t index = items.Add(object);
        if (index >= 0 && object)
            object->AddRef();
        return index;
    }

    // Appends object only when the same pointer is not there yet (searching from the end).
    // Returns the object's index, or -1 when it could not be added.
    int32_t AddUnique(T* object)
    {
        for (int32_t i = items.count - 1; i >= 0; --i)
            if (items.data[i] == object)
                return i;
        return Append(object);
    }

    void Set(int32_t i, T* object)
    {
        if (object)
            object->AddRef();
        if (items.data[i])
            items.data[i]->Release();
        items.data[i] = object;
    }

    // Releases and removes element i, closing the gap.
    void RemoveAt(int32_t i)
    {
        T* object = items.data[i];
        items.RemoveAt(i);
        if (object)
            object->Release();
    }

    // Removes every element from the last to the first, releasing each; keeps the storage.
    void PopAll()
    {
        while (items.count > 0) {
            T* object = items.data[--items.count];
            items.data[items.count] = nullptr;
            if (object)
                object->Release();
        }
    }

    // Releases every element and frees the storage.
    void Clear()
    {
        PopAll();
        items.Free();
    }
};
