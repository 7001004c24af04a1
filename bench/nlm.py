"""OpenCV's non-local-means colour denoiser on one thread, on a crop of the given image.

   nlm.py IMAGE MEGAPIXELS  ->  prints "nlm MP/s <figure>"
"""
import sys
import time

import cv2
import numpy as np

cv2.setNumThreads(1)
image = cv2.imread(sys.argv[1], cv2.IMREAD_COLOR)
if image is None:
    sys.exit("cannot read " + sys.argv[1])
megapixels = float(sys.argv[2])
height = int(round((megapixels * 1e6 * 3 / 4) ** 0.5))
width = int(round(megapixels * 1e6 / height))
crop = np.ascontiguousarray(image[:height, :width])
start = time.perf_counter()
cv2.fastNlMeansDenoisingColored(crop, None, 6, 6, 7, 21)
seconds = time.perf_counter() - start
print("nlm %dx%d %.3f s" % (width, height, seconds))
print("nlm MP/s %.4f" % (width * height / 1e6 / seconds))
