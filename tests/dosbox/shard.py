"""shard.py: runs the K-th of N shards of a test module (`python3 shard.py K N MODULE`), so that ctest
runs the shards of a long module side by side. A shard takes whole classes, every N-th of those
with tests, since a class runs its DOS session once for all its tests; it prints each test it ran."""
import sys
import unittest


def main(shard, count, module):
    classes = [suite for suite in unittest.defaultTestLoader.loadTestsFromName(module) if suite.countTestCases()]
    taken = classes[shard - 1::count]
    print("shard %d of %d of %s: %d of its %d classes" % (shard, count, module, len(taken), len(classes)))
    return unittest.TextTestRunner(verbosity=2).run(unittest.TestSuite(taken)).wasSuccessful()


if __name__ == "__main__":
    sys.exit(0 if main(int(sys.argv[1]), int(sys.argv[2]), sys.argv[3]) else 1)
