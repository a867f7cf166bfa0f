cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  [forcecase] switch ((id * 2703439767u) & 7) {
  case 4: {
    b = (b - (v + a));
    break;
  }
  case 0: {
    array[max(a, c) & 3] = (countbits(array[id & 3]));
    [branch] if (int((a & u)) < int((c - 3388867209u))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    break;
  }
  case 3:
  case 2: {
    { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
      { [loop] for (uint i1 = 0; i1 < (uniforms[1].x & 3) + 1; ++i1) {
        b = ((a + d) | uint(int(a) >> (65u & 31)));
        [branch] if (int(max(id, 2057501236u)) < int((d ^ 1870792627u))) { u = min((v << (2610616454u & 31)), uint(max(int(v), int(i0)))); continue; }
      } }
      [branch] if (int(uint(min(int(c), int(16u)))) < int((reversebits(d)))) {
        u ^= uniforms[u & 3].w;
      } else {
        array[uniforms[d & 3].w & 3] = max((c | 987429555u), 2662754604u);
        [branch] if (array[a & 3] < ((id & 7) < 5 ? d : a)) { c += (id % (16777215u | 2)); continue; }
        [branch] if (int(max(uniforms[0].z, v)) >= int((uniforms[3].z + i0))) { discard; }
        [branch] if (int((i0 >> (256763135u & 31))) < int((uniforms[1].z - i0))) { u ^= ((i0 & u) / (v | 1)); continue; }
      }
    } }
    array[max(uniforms[0].z, 2239355815u) & 3] = (c / ((b * d) | 1));
    break;
  }
  }
  [branch] if (int((id >> (2635017195u & 31))) >= int(min(id, uniforms[3].z))) { discard; }
  [branch] if ((((reversebits(v)) ^ uint(max(int(uniforms[0].z), int(uniforms[1].z)))) & 1) == 0) {
    b ^= ((id >> (32u & 31)) & (u << (3552297747u & 31)));
    [branch] if (int(array[d & 3]) < int(v)) {
      { uint t = a; a = c; c = t; }
      c ^= uint(max(int(uint(max(int(u), int(c)))), int((a ^ c))));
    }
  }
  array[(a % (v | 2)) & 3] = (firstbitlow((-c)));
  [branch] if (int(u) < int((uint(abs(int(uniforms[1].z)))))) {
    a ^= min((b | 1u), 2430497597u);
    a += ((v | d) % ((id / (id | 1)) | 2));
  } else {
    { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
      { [loop] for (uint i1 = 0; i1 < (source[id].x & 3) + 1; ++i1) {
        c = ((a >> (id & 31)) >= (c / (2294447189u | 1)) ? (b << (id & 31)) : c);
      } }
    } }
    [branch] if ((((c + 3556296922u) ^ (b / (65535u | 1))) & 1) == 0) {
      b = (b / (1411134307u | 1));
    } else {
      b ^= a;
    }
  }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

uint4 ps(float4 position : SV_Position) : SV_Target { return Run(uint(position.y) * 7 + uint(position.x)); }
