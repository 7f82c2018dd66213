#!/usr/bin/python3
"""The 2D stages of a processing run, written with numpy and scipy as a careful Python user would
write them, for the bench script to time beside the engine on the same night:

    numpy_night.py NIGHT_DIRECTORY CONFIGURATION_NAME OUTPUT_DIRECTORY

Stages, as the engine runs them for a lamp-calibrated night (calib_mode 0, sky_mode 0,
extract_mode 0, the optimal median of kernel_size < 0): master offset, dark and flat; the
corrected target stack; the automatic bin height and sky zones; the tilt and the trace rows;
the lamp images corrected, filtered and summed; median and Gaussian filtering; tilt, slant and
smile corrections; the median sky; the recentred sum and the extraction. The masters, the smile
checks, the zone check and the 2D sum are written as FITS files into OUTPUT_DIRECTORY, as the
engine writes them. Not a reference for the engine's numbers: only its cost is compared.
"""
import math
import os
import sys

import numpy as np
import yaml
from astropy.io import fits
from numpy.lib.stride_tricks import sliding_window_view
from scipy import ndimage, optimize


def load(directory, name):
    with fits.open(os.path.join(directory, name + '.fits'), memmap=False) as f:
        return f[0].data.astype(np.float64), f[0].header


def save(directory, name, image, header=None):
    fits.writeto(os.path.join(directory, name + '.fits'), image.astype(np.float32), header, overwrite=True)


def exposure(header):
    return header['EXPOSURE'] if 'EXPOSURE' in header else header['EXPTIME']


def gaussian_centre(profile, sigma):
    y = profile - (profile[0] + profile[-1]) / 2.0
    x = np.arange(y.size, dtype=np.float64)
    peak = int(np.argmax(profile))
    model = lambda x, a, b, c: a * np.exp(-(x - b) ** 2 / (2.0 * c * c))
    parameters, _ = optimize.curve_fit(model, x, y, p0=(profile[peak], peak, sigma))
    return parameters[1]


def measure_tilt(image, x1, x2, y1, y2):
    """Tilt in degrees and trace row, from the trace profiles at x1 and x2 of the image whose
    columns x1..x2 are 3 x 3 median filtered."""
    picture = image.copy()
    picture[:, x1:x2] = ndimage.median_filter(image[:, x1:x2], size=3, mode='reflect')
    posy = int(np.argmax(picture[:, x1:x2].sum(axis=1)))
    py1, py2 = max(posy - int(y1), 0), min(posy + int(y2), image.shape[0] - 1)
    left = gaussian_centre(picture[py1:py2, x1 - 3:x1 + 3].sum(axis=1), 4.0)
    right = gaussian_centre(picture[py1:py2, x2 - 3:x2 + 3].sum(axis=1), 3.0)
    centre = image.shape[1] // 2
    posy0 = py1 + int(np.argmax(picture[py1:py2, centre - 30:centre + 30].sum(axis=1)))
    return math.degrees(math.atan((left - right) / (x2 - x1))), posy0


def bin_auto(image):
    """Bin height and sky zones from the trace extent in the tilt-corrected block around it."""
    m = image.shape[1] // 2
    angle, posy0 = measure_tilt(image, m - 200, m + 200, 50, 50)
    block = ndimage.rotate(image[posy0 - 50:posy0 + 50, m - 200:m + 200], angle, order=3)
    kept = np.round(block)[10:-10, 150:250]
    kept -= min(kept.min(), 0.0)
    threshold = np.percentile(kept.mean(axis=1), 1.0)
    kept[kept < threshold] = 0.0
    means = kept.mean(axis=1)
    rows = np.nonzero(means >= threshold)[0]
    lower, upper = 40 - rows[0], rows[-1] - 40
    inner = max(lower, upper) + 10
    return lower + upper + 6, [inner + 130, inner, inner, inner + 130]


def shifted(image, rows, columns):
    """The image read at (rows, columns) by linear interpolation, 0 outside."""
    return ndimage.map_coordinates(image, [rows, columns], order=1, mode='constant', cval=0.0)


def tilt_coordinates(height, columns, first, last, angle):
    d = (np.arange(first, last) - columns / 2.0) * -math.radians(angle)
    rows, cols = np.mgrid[0:height, first:last].astype(np.float64)
    return rows + d[np.newaxis, :], cols


def row_shift_coordinates(shape, d):
    rows, cols = np.mgrid[0:shape[0], 0:shape[1]].astype(np.float64)
    return rows, cols + d[:, np.newaxis]


def gaussian_truncated(stack, sigma):
    """Gaussian smoothing of every image along columns then rows, truncated after each pass."""
    stack = ndimage.gaussian_filter1d(stack, sigma, axis=-2, mode='reflect').astype(np.int64)
    return ndimage.gaussian_filter1d(stack, sigma, axis=-1, mode='reflect').astype(np.int64)


def optimal_median(plane, first, last, size):
    """Pixels of rows first..last-1 far from the median of their window become that median."""
    half = size // 2
    windows = sliding_window_view(plane[first - half:last + half].astype(np.float64), (size, size))
    windows = windows.reshape(windows.shape[0], windows.shape[1], size * size)
    median = np.median(windows, axis=-1)
    others = np.delete(windows, size * size // 2, axis=-1)
    spread = np.median(np.abs(others - median[..., np.newaxis]), axis=-1)
    centre = plane[first:last, half:plane.shape[1] - half]
    replaced = np.abs(centre - median) > 0.6 * spread
    centre[replaced] = median[replaced].astype(np.int64)


def run(night, configuration_name, output):
    with open(os.path.join(night, '_configuration', configuration_name + '.yaml')) as f:
        configuration = yaml.safe_load(f)
    with open(os.path.join(night, configuration.get('batch_name', 'object') + '.yaml')) as f:
        entry = next(iter(yaml.safe_load(f).values()))
    _, target, count, lamp, lamp_count, flat_name, flat_count, dark_name, dark_count, offset_name, offset_count = \
        entry[:11]
    x1, x2 = (int(v) for v in configuration['xlimit'])
    kernel = abs(int(configuration['kernel_size']))
    sigma = float(configuration['sigma_gauss'])
    radius = -float(configuration['smile_radius'])
    search_wide = int(configuration.get('search_wide', 40))

    offset = np.median(np.stack([load(night, f'{offset_name}{i}')[0] for i in range(1, offset_count + 1)]), axis=0)
    darks = [load(night, f'{dark_name}{i}') for i in range(1, dark_count + 1)]
    dark = np.median(np.stack([d for d, _ in darks]), axis=0) - offset
    dark_exposure = exposure(darks[-1][1])
    del darks
    flat = np.zeros_like(offset)
    for i in range(1, flat_count + 1):
        image, header = load(night, f'{flat_name}{i}')
        flat += image - offset - exposure(header) / dark_exposure * dark
    flat /= flat_count
    for name, master in (('_offset', offset), ('_dark', dark), ('_flat', flat)):
        save(output, name, master)

    def corrected(image, header, offset, dark, flat):
        divisor = np.where(flat == 0.0, 1.0, flat)
        return ((image - offset - exposure(header) / dark_exposure * dark) / divisor * flat.mean()).astype(np.int64)

    stack = np.empty((count,) + offset.shape, dtype=np.int64)
    for i in range(count):
        stack[i] = corrected(*load(night, f'{target}{i + 1}'), offset, dark, flat)
    height, width = offset.shape
    del offset, dark, flat

    bin_height, _ = bin_auto(stack[0].astype(np.float64))
    _, sky = bin_auto(stack[0].astype(np.float64))
    measures = [measure_tilt(stack[k].astype(np.float64), x1, x2, sky[1], sky[2]) for k in range(count)]
    tilt = float(np.mean([a for a, _ in measures]))
    posy0 = int(np.mean([p for _, p in measures]))

    masters = [load(output, name)[0] for name in ('_offset', '_dark', '_flat')]
    lamps = np.stack([corrected(*load(night, f'{lamp}{i}'), *masters) for i in range(1, lamp_count + 1)])
    del masters
    for k in range(lamp_count):
        band = slice(posy0 - sky[0], posy0 + sky[3])
        lamps[k, band] = ndimage.median_filter(lamps[k, band], size=kernel, mode='reflect')
    lamps = gaussian_truncated(lamps, sigma)

    rows, cols = tilt_coordinates(height, width, x1, x2, tilt)
    trace = []
    for k in range(count):
        band = shifted(stack[k].astype(np.float64), rows, cols).astype(np.int64)
        trace.append(int(np.argmax(ndimage.median_filter(band, size=5, mode='reflect').sum(axis=1))))
    calibration_sum = lamps.sum(axis=0).astype(np.float64)
    del lamps

    for k in range(count):
        p = trace[k]
        plane = stack[k]
        for first, last in ((p - sky[0], p - sky[1]), (p + sky[2], p + sky[3])):
            plane[first:last] = ndimage.median_filter(plane[first:last], size=kernel, mode='reflect')
        optimal_median(plane, p - sky[1], p + sky[2], kernel)
    stack = gaussian_truncated(stack, sigma)

    rows, cols = tilt_coordinates(height, width, 0, width, tilt)
    for k in range(count):
        stack[k] = shifted(stack[k].astype(np.float64), rows, cols).astype(np.int64)
    calibration_sum = shifted(calibration_sum, rows, cols)

    low, high = posy0 - sky[0], posy0 + sky[3]
    lines = []
    for p in configuration['line_pos']:
        a = int(p - search_wide / 2)
        lines.append(a + int(np.argmax(calibration_sum[low:high, a:int(p + search_wide / 2)].sum(axis=0))))
    angles = []
    for x in lines:
        left, right = (gaussian_centre(calibration_sum[y - 6:y + 6, x - 30:x + 30].sum(axis=0), 4.0) for y in (low, high))
        angles.append(math.degrees(math.atan((left - right) / (high - low))))
    slant = float(np.median(angles))

    t = np.arange(height) - posy0
    for d in ((t * -math.radians(slant)), t ** 2 / (2 * radius) + t ** 4 / (8 * radius ** 3) + 5 * t ** 6 / (16 * radius ** 5)):
        rows, cols = row_shift_coordinates((height, width), d)
        for k in range(count):
            stack[k] = shifted(stack[k].astype(np.float64), rows, cols).astype(np.int64)
        calibration_sum = shifted(calibration_sum, rows, cols)
    save(output, '_check_smile', stack[0])
    save(output, '_check_smile_sum', calibration_sum)

    for k in range(count):
        p = trace[k]
        lower = np.median(stack[k, p - sky[0]:p - sky[1]], axis=0)
        upper = np.median(stack[k, p + sky[2]:p + sky[3]], axis=0)
        stack[k] = (stack[k] - (lower + upper) / 2.0).astype(np.int64)

    object_sum = np.zeros((height, width))
    for k in range(count):
        object_sum += np.round(ndimage.shift(stack[k].astype(np.float64), (trace[0] - trace[k], 0), order=1))
    marked = object_sum.copy()
    for row in (trace[0] - sky[0], trace[0] - sky[1], trace[0] + sky[2], trace[0] + sky[3]):
        marked[row] = 16383.0
    save(output, '_check_bin', marked)
    half = bin_height / 2.0
    profiles = np.stack([stack[k, int(trace[k] - half):int(trace[k] + half)].sum(axis=0) for k in range(count)])
    save(output, '_2D', object_sum)
    return {'bin_size': bin_height, 'sky': sky, 'tilt': round(tilt, 3), 'posy0': posy0, 'slant': round(slant, 3),
            'rows': trace, 'profile_sum': float(profiles.sum())}


if __name__ == '__main__':
    if len(sys.argv) != 4:
        sys.exit('usage: numpy_night.py NIGHT_DIRECTORY CONFIGURATION_NAME OUTPUT_DIRECTORY')
    print(run(*sys.argv[1:]))
