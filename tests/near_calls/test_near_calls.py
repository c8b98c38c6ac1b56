"""Which functions the link's assembler gives 16-bit calls, on a small file shaped like g++'s."""
import os
import subprocess
import sys
import tempfile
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
    *function("variadic", "pushl\t%ebx", "movl\t8(%esp), %eax", "popl\t%ebx", "ret"),
    *function("framed_variadic", "pushl\t%ebp", "movl\t%esp, %ebp", "movl\t8(%ebp), %eax",
              "popl\t%ebp", "ret"),
    *function("reads_own_locals", "pushl\t%ebx", "subl\t$8, %esp", "movl\t8(%esp), %eax",
              "leal\t4(%esp), %edx", "movl\t(%edx), %ecx", "addl\t$8, %esp", "popl\t%ebx", "ret"),
    *function("entry",
              "call\tleaf", "call\tstack_arguments", "call\tpointer_taken", "call\texported",
              "call\tnever_returns", "call\tjoins_stack_arguments", "call\tjoins_leaf_like",
              "call\tends_group", "call\tleaves_file", "call\tmemmove",
              "call\tjumps_through_pointer", "call\tswitch", "call\tconstructor_alias",
              "call\tvariadic", "call\tframed_variadic", "call\treads_own_locals",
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
                                "constructor", "constructor_alias", "destroys", "reads_own_locals"})

    def test_calls_and_returns_are_rewritten_together(self):
        lines, _ = near_calls.rewrite(PROGRAM)
        calls = [line.strip() for line in lines if line.strip().startswith("call")]
        self.assertEqual(calls, [
            "callw\tleaf", "call\tstack_arguments", "call\tpointer_taken", "call\texported",
            "call\tnever_returns", "call\tjoins_stack_arguments", "callw\tjoins_leaf_like",
            "callw\tends_group", "call\tleaves_file", "call\tmemmove",
            "call\tjumps_through_pointer", "callw\tswitch", "callw\tconstructor_alias",
            "call\tvariadic", "call\tframed_variadic", "callw\treads_own_locals", "call\t*%eax"])
        body = lambda name: lines[lines.index(f"{name}:"):lines.index(f"\t.size\t{name}, .-{name}")]
        self.assertIn("\tretw", body("leaf"))
        self.assertIn("\tretw", body("ends_group"))
        self.assertIn("\tret", body("entry"))
        self.assertIn("\tret\t$4", body("stack_arguments"))
        self.assertIn("\tjmp\tstack_arguments", body("joins_stack_arguments"))


    def test_a_file_where_no_call_changes_fails_the_link(self):
        with tempfile.NamedTemporaryFile("w", suffix=".s") as assembly:
            assembly.write("\n".join(["\t.globl\texported", *function("exported", "ret"),
                                      *function("entry", "call\texported", "ret")]))
            assembly.flush()
            script = os.path.join(os.path.dirname(near_calls.__file__), "near_calls.py")
            result = subprocess.run([sys.executable, script, assembly.name], capture_output=True, text=True)
        self.assertEqual(result.returncode, 1)
        self.assertIn("no call in %s became 16-bit" % assembly.name, result.stderr)


if __name__ == "__main__":
    unittest.main()
