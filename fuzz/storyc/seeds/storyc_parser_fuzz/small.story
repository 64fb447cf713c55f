@role 1 林默 lead spine=linmo
@attr 1 精神力 initial=3 max=5 deathat=0 death=d
@clue 1 钥匙
@deduction 1 clues=1
@line 0 start=c1
=== r 卷
== c1 一 session
@bg bg/a.png
@stage 林默:think:front
林默：看{clue:1}钥匙{/clue}。 #see
@choice multi
* [a] 甲
* [b] 乙
@result a,b ordered
  reply 林默：好。
  effect 1-1
  goto d
@result *
@branchpoint d if=chose:see.a,attr:1>=2
@reason 1 想。
@next c1 at=see if=askright:1
@ending continue next=c1
== d 死 type=dead
@die 死。
@death revive=c1 at=see
