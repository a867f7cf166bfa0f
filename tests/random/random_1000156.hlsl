// Compiled without optimisation.
cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
groupshared uint exchange[42];
RWStructuredBuffer<float4> approximate : register(u2);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  c += (uint(min(int(id), int(1633488348u))) >> (5u & 31));
  u ^= max(uniforms[2].z, (firstbitlow(u)));
  [forcecase] switch ((uniforms[2].z >= uniforms[3].z ? u : uniforms[2].z) & 7) {
  case 3: {
    a ^= (id >= (a + 32u) ? (id / (d | 1)) : (id | 710950478u));
    break;
  }
  case 6: {
    { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
      [branch] if (((v | uniforms[1].z) & 3) != (v & 3)) { { uint t = c; c = b; b = t; } continue; }
      [forcecase] switch ((a % (864863793u | 2)) & 7) {
      case 4: {
        [branch] if (int(i0) >= int(u)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        u ^= uniforms[2].z;
        break;
      }
      default: {
        v ^= (-(firstbithigh(uniforms[3].z)));
        u ^= (uniforms[u & 3].w << (i0 & 31));
        break;
      }
      case 5:
      case 0:
      case 3: {
        v = uint(max(int((countbits(v))), int(2896832098u)));
        break;
      }
      case 2: {
        [branch] if (((max(v, 4294967280u) ^ u) & 1) == 0) { break; }
        break;
      }
      }
      c = min(id, (reversebits(c)));
      array[min(uniforms[0].z, b) & 3] = b;
    } }
    break;
  }
  case 7: {
    c ^= array[(b << (c & 31)) & 3];
    break;
  }
  case 4: {
    d += ((id >> (d & 31)) | 4294967295u);
    break;
  }
  }
  { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
    { [loop] for (uint i1 = 0; i1 < (source[id].x & 3) + 1; ++i1) {
      [branch] if (((uniforms[uniforms[1].z & 3].w ^ (reversebits(i1))) & 1) == 0) { break; }
      [branch] if (int((c | 3699660959u)) >= int(array[b & 3])) {
        [branch] if ((d | 1513459637u) >= ((id & 7) < 2 ? i0 : a)) { d ^= c; break; }
        b += (countbits(((id & 7) < 6 ? id : id)));
        array[(c < a ? id : c) & 3] = (uint(min(int(d), int(3535185387u))) | uniforms[v & 3].w);
      } else {
        [branch] if (int((reversebits(b))) < int(array[uniforms[2].z & 3])) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        a ^= ((id << (2780122183u & 31)) / (2535537127u | 1));
        d = uint(int((id + 777907880u)) >> ((~c) & 31));
        a ^= ((a ^ d) + a);
      }
      [branch] if (int(i0) < int(max(v, v))) {
        array[(d & b) & 3] = min(min(b, 7u), 641u);
        a += d;
      } else {
        [branch] if ((((u | 3949188320u) ^ (i0 + i0)) & 1) == 0) { v = (uint(abs(int((v % (i0 | 2)))))); continue; }
      }
      { [loop] for (uint i2 = 0; i2 < (source[id].x & 3) + 1; ++i2) {
        u = i1;
        [branch] if (int(uint(max(int(d), int(1446673846u)))) >= int(id)) { v += ((i1 << (641u & 31)) & (u - i0)); break; }
      } }
    } }
    u ^= ((i0 - 2149972923u) * (firstbithigh(u)));
    [branch] if (int((u * i0)) < int(u)) { a ^= (c < i0 ? b : min(u, 1952181987u)); continue; }
  } }
  [branch] if ((uniforms[0].z >> (3993741496u & 31)) < (~uniforms[2].z)) {
    { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
      d += (~b);
    } }
    { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
      c += max(max(c, 1u), uint(int(id) >> (a & 31)));
    } }
  }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  exchange[id] = r.x ^ r.z;
  GroupMemoryBarrierWithGroupSync();
  r.y += exchange[(id + 2) % 42];
  GroupMemoryBarrierWithGroupSync();
  GroupMemoryBarrierWithGroupSync();
  r.w += exchange[(id + 11) % 42];
  float positive = float(r.x & 0xFFFF) * 0.125 + 0.25, angle = float(int(r.y & 0x3FF) - 512) * 0.01;
  float power = float(int(r.z & 0xFF) - 128) * 0.0625, divisor = float(r.w & 0xFF) + 1.0;
  approximate[id] = float4(positive / divisor + sqrt(positive), rsqrt(positive) + log2(positive),
                           exp2(power), sin(angle) + cos(angle));
  result[id] = r;
}
