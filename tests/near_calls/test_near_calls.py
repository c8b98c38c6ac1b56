"""Which functions the link's assembler gives 16-bit calls, on a small file shaped like g++'s."""
import os
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "platform", "dos"))
import near_calls  # noqa: E402


def function(name, *body):
    return [f"\t.type\t{name}, @function", f"{name}:", *(f"\t{line}" for line in body),
            f"\t.size\t{name}, .-{name}"]


PROGRAM = [
    "\t.code16gcc",
    "\t.text",
    *function("leaf", "movw %ax, %dx", "ret"),
    *function("stack_arguments", "movl 4(%esp), %eax", "ret\t$4"),
    *function("pointer_taken", "ret"),
    *function("exported", "ret"),
    "\t.globl\texported",
    *function("never_returns", "int $0x21"),
    *function("joins_stack_arguments", "jmp\tstack_arguments"),
    *function("joins_leaf_like", "testw %ax, %ax", "je\tends_group", "ret"),
    *function("ends_group", "ret"),
    *function("leaves_file", "jmp\tmemmove"),
    *function("jumps_through_pointer", "jmp\t*%eax"),
    *function("switch", "jmp\t*.L4(,%eax,4)", "ret"),
    *function("constructor", "ret"),
    "\t.set\tconstructor_alias,constructor",
    *function("destroys", "jmp\tleaf"),
    *function("entry",
              "call\tleaf", "call\tstack_arguments", "call\tpointer_taken", "call\texported",
              "call\tnever_returns", "call\tjoins_stack_arguments", "call\tjoins_leaf_like",
              "call\tends_group", "call\tleaves_file", "call\tmemmove",
              "call\tjumps_through_pointer", "call\tswitch", "call\tconstructor_alias",
              "movl\t$pointer_taken, %eax", "call\t*%eax", "ret"),
    "\t.section\t.rodata",
    "\t.long\tentry",
    "\t.section\t.fini_array,\"aw\"",
    "\t.long\tdestroys",
]


class NearCallsTest(unittest.TestCase):
    def test_only_functions_that_cannot_tell_get_short_calls(self):
        near, _ = near_calls.near_functions(PROGRAM)
        self.assertEqual(near, {"leaf", "joins_leaf_like", "ends_group", "switch",
                                "constructor", "constructor_alias", "destroys"})

    def test_calls_and_returns_are_rewritten_together(self):
        lines, _ = near_calls.rewrite(PROGRAM)
        calls = [line.strip() for line in lines if line.strip().startswith("call")]
        self.assertEqual(calls, [
            "callw\tleaf", "call\tstack_arguments", "call\tpointer_taken", "call\texported",
            "call\tnever_returns", "call\tjoins_stack_arguments", "callw\tjoins_leaf_like",
            "callw\tends_group", "call\tleaves_file", "call\tmemmove",
            "call\tjumps_through_pointer", "callw\tswitch", "callw\tconstructor_alias", "call\t*%eax"])
        body = lambda name: lines[lines.index(f"{name}:"):lines.index(f"\t.size\t{name}, .-{name}")]
        self.assertIn("\tretw", body("leaf"))
        self.assertIn("\tretw", body("ends_group"))
        self.assertIn("\tret", body("entry"))
        self.assertIn("\tret\t$4", body("stack_arguments"))
        self.assertIn("\tjmp\tstack_arguments", body("joins_stack_arguments"))


if __name__ == "__main__":
    unittest.main()
