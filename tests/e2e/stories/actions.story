# Nodes released by their own action: naming, a renamed speaker, attribute
# checks (one of them deadly), a branch point and a retry choice.
@novel 3782 title=行动之书 lead=1
@role 1 林默 lead
@role 2 苏晚
@attr 1 精神力 initial=3 max=5 skin=2 deathat=0 death=dead
@line 0 start=c1

=== r1 第一卷 夜
== c1 夜里
开始了。 #start
@naming 林默 请写下名字
林默：我来了。 #named
@rename 苏晚 苏小姐
苏晚：你好。 #renamed
@check 1+1
检查之后。 #after_up
@check 1-9
不该读到这一句。 #never

== dead 倒下 type=dead
@die 你倒下了。
@death title=倒下 revive=c1 at=start
