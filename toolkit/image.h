// In-memory images and image stacks.
//
// An image is rows x columns, row-major, indexed [row][column] from 0 (row = spatial axis Y,
// column = dispersion axis X). A stack holds `count` images of the same size, each image stored
// contiguously (image-major), with one FITS header per image. ImageStack holds 64-bit signed
// integers: every operation that writes into it truncates toward zero. FloatStack holds doubles
// (the Legendre sky subtraction returns one).
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "toolkit/fits_header.h"

namespace korvane_util {

template <class T>
class Plane {
public:
    Plane() = default;
    Plane(std::size_t rows, std::size_t columns, T fill = T{})
        : rows_(rows), columns_(columns), values_(rows * columns, fill) {}
    // Over `values`, rows x columns of them row after row, taken over without a copy.
    Plane(std::size_t rows, std::size_t columns, std::vector<T>&& values)
        : rows_(rows), columns_(columns), values_(std::move(values)) {}

    std::size_t rows() const { return rows_; }
    std::size_t columns() const { return columns_; }
    std::size_t size() const { return values_.size(); }
    bool empty() const { return values_.empty(); }

    T& operator()(std::size_t row, std::size_t column) { return values_[row * columns_ + column]; }
    const T& operator()(std::size_t row, std::size_t column) const {
        return values_[row * columns_ + column];
    }
    T* row(std::size_t r) { return values_.data() + r * columns_; }
    const T* row(std::size_t r) const { return values_.data() + r * columns_; }
    T* data() { return values_.data(); }
    const T* data() const { return values_.data(); }
    std::vector<T>& values() { return values_; }
    const std::vector<T>& values() const { return values_; }

private:
    std::size_t rows_ = 0;
    std::size_t columns_ = 0;
    std::vector<T> values_;
};

using Image = Plane<double>;

template <class T>
class Stack {
public:
    Stack() = default;
    Stack(std::size_t rows, std::size_t columns, std::size_t count, T fill = T{})
        : rows_(rows),
          columns_(columns),
          count_(count),
          values_(rows * columns * count, fill),
          headers_(count) {}

    std::size_t rows() const { return rows_; }
    std::size_t columns() const { return columns_; }
    std::size_t count() const { return count_; }
    std::size_t plane_size() const { return rows_ * columns_; }
    bool empty() const { return values_.empty(); }

    // Element at (row, column) of image k.
    T& operator()(std::size_t row, std::size_t column, std::size_t k) {
        return values_[k * plane_size() + row * columns_ + column];
    }
    const T& operator()(std::size_t row, std::size_t column, std::size_t k) const {
        return values_[k * plane_size() + row * columns_ + column];
    }
    T* image(std::size_t k) { return values_.data() + k * plane_size(); }
    const T* image(std::size_t k) const { return values_.data() + k * plane_size(); }
    T* row(std::size_t k, std::size_t r) { return image(k) + r * columns_; }
    const T* row(std::size_t k, std::size_t r) const { return image(k) + r * columns_; }
    std::vector<T>& values() { return values_; }
    const std::vector<T>& values() const { return values_; }

    FitsHeader& header(std::size_t k) { return headers_[k]; }
    const FitsHeader& header(std::size_t k) const { return headers_[k]; }
    std::vector<FitsHeader>& headers() { return headers_; }
    const std::vector<FitsHeader>& headers() const { return headers_; }

private:
    std::size_t rows_ = 0;
    std::size_t columns_ = 0;
    std::size_t count_ = 0;
    std::vector<T> values_;
    std::vector<FitsHeader> headers_;
};

using ImageStack = Stack<std::int64_t>;
using FloatStack = Stack<double>;

// Row r of an image as a vector of its own.
inline std::vector<double> row_of(const Image& image, std::size_t r) {
    return {image.row(r), image.row(r) + image.columns()};
}

// Image k of a stack as a plane of doubles (exact for integers below 2^53).
template <class T>
Image image_as_doubles(const Stack<T>& stack, std::size_t k) {
    Image image(stack.rows(), stack.columns());
    const T* source = stack.image(k);
    for (std::size_t i = 0; i < image.size(); ++i) image.data()[i] = static_cast<double>(source[i]);
    return image;
}

}  // namespace korvane_util
