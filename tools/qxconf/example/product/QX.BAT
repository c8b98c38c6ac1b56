@echo off
echo QX demo: installed and running.
