#pragma once

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>
#include <span>

// A growing series of doubles (phase samples) that costs 8 bytes a sample and no more: it grows
// by realloc, which moves a large block's pages rather than copying them, so a year of samples
// never stands twice in memory while it grows, as a vector's copy to a larger block would.
namespace rivo::analysis {

class SampleSeries {
  public:
    SampleSeries() = default;
    SampleSeries(const SampleSeries& other) { *this = other; }
    SampleSeries& operator=(const SampleSeries& other) {
        if (this == &other) return *this;
        clear();
        reserve(other.size_);
        if (other.size_ > 0) std::memcpy(data_, other.data_, other.size_ * sizeof(double));
        size_ = other.size_;
        return *this;
    }
    SampleSeries(SampleSeries&& other) noexcept
        : data_(other.data_), size_(other.size_), capacity_(other.capacity_) {
        other.data_ = nullptr;
        other.size_ = other.capacity_ = 0;
    }
    SampleSeries& operator=(SampleSeries&& other) noexcept {
        if (this != &other) {
            std::free(data_);
            data_ = other.data_;
            size_ = other.size_;
            capacity_ = other.capacity_;
            other.data_ = nullptr;
            other.size_ = other.capacity_ = 0;
        }
        return *this;
    }
    ~SampleSeries() { std::free(data_); }

    void push_back(double value) {
        if (size_ == capacity_) reserve(capacity_ < 1024 ? 1024 : capacity_ + capacity_ / 2);
        data_[size_++] = value;
    }
    double back() const { return data_[size_ - 1]; }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    const double* data() const { return data_; }
    // Everything given back.
    void clear() {
        std::free(data_);
        data_ = nullptr;
        size_ = capacity_ = 0;
    }
    void reserve(std::size_t capacity) {
        if (capacity <= capacity_) return;
        if (capacity > static_cast<std::size_t>(-1) / sizeof(double)) throw std::bad_alloc();
        void* grown = std::realloc(data_, capacity * sizeof(double));
        if (!grown) throw std::bad_alloc();
        data_ = static_cast<double*>(grown);
        capacity_ = capacity;
    }
    operator std::span<const double>() const { return {data_, size_}; }

  private:
    double* data_ = nullptr;
    std::size_t size_ = 0, capacity_ = 0;
};

}  // namespace rivo::analysis
