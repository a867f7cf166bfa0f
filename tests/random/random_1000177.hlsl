// Compiled without optimisation.
cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
Texture2D<uint4> texels : register(t3);
Texture2D<float4> image : register(t4);
SamplerState nearest : register(s0);
groupshared uint exchange[42];

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  b ^= uniforms[2].z;
  [branch] if ((b & 3) != (c & 3)) { { uint t = b; b = a; a = t; } return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  [forcecase] switch (uniforms[0].z & 7) {
  case 2:
  default: {
    u += (uniforms[3].z % ((v * 1343347217u) | 2));
    break;
  }
  case 6: {
    [branch] if (u >= (u % (u | 2))) {
      c ^= a;
      [branch] if (int((id % (id | 2))) >= int(c)) {
        u = (reversebits((uniforms[2].z >> (uniforms[1].z & 31))));
        d += uint(max(int(uint(max(int(b), int(16777215u)))), int(2420161071u)));
        b = d;
        v ^= (uniforms[3].z | 5u);
      } else {
        v ^= (uint(abs(int((u & v)))));
        c += min(d, d);
        b ^= (countbits((a / (b | 1))));
        [branch] if (a < id) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      }
    } else {
      b += ((((a + b) ^ (v % (65u | 2))) & 1) == 0 ? (firstbitlow(c)) : (firstbitlow(d)));
      c ^= id;
      { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
        [branch] if (int((d / (b | 1))) >= int((id | id))) { c = (uint(min(int(b), int(uniforms[3].z))) % (uint(max(int(d), int(u))) | 2)); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        array[(c << (d & 31)) & 3] = array[id & 3];
      } }
      [branch] if (max(c, d) >= uint(int(u) >> (4294967295u & 31))) { u ^= ((v * u) % ((u >> (855950485u & 31)) | 2)); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    }
    c += ((u + u) / ((reversebits(c)) | 1));
    break;
  }
  case 4:
  case 5: {
    v ^= (reversebits((uniforms[3].z | 563128785u)));
    [branch] if (((uint(max(int(uniforms[1].z), int(uniforms[0].z))) ^ (v * 31u)) & 1) == 0) {
      u += (countbits(u));
    } else {
      { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
        [branch] if ((uint(int(image.SampleLevel(nearest, (float2(c & 7, a & 7) + 0.5) / 8.0, 0).x)) & 3) != ((d << (2483450174u & 31)) & 3)) { continue; }
        [branch] if (int((int(u) >= int(v) ? u : u)) < int((i0 >= v ? v : i0))) { { uint t = c; c = a; a = t; } continue; }
      } }
      [branch] if (((uint(abs(int(b)))) & 3) != ((c + a) & 3)) { c ^= min((a * 123018088u), (d | u)); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
        v += u;
        c ^= (uint(max(int(b), int(d))) ^ uniforms[v & 3].w);
        array[uint(int(image.SampleLevel(nearest, (float2(u & 7, c & 7) + 0.5) / 8.0, 0).x)) & 3] = id;
        [branch] if (int((c % (d | 2))) >= int(u)) { v += ((i0 < u ? uniforms[3].z : uniforms[0].z) * texels.Load(int3(u & 7, u & 7, 0)).x); break; }
      } }
    }
    break;
  }
  }
  [branch] if (((d ^ uint(int(image.SampleLevel(nearest, (float2(uniforms[1].z & 7, d & 7) + 0.5) / 8.0, 0).w))) & 1) == 0) {
    [branch] if ((((id ^ a) ^ (d << (c & 31))) & 1) == 0) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  } else {
    { uint t = b; b = d; d = t; }
  }
  { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
    [forcecase] switch (uniforms[b & 3].w & 7) {
    case 5:
    case 4: {
      [branch] if ((uint(min(int(d), int(c))) & 3) != ((d % (d | 2)) & 3)) {
        c ^= array[(b + 732096460u) & 3];
        v = uniforms[uint(min(int(u), int(1070805300u))) & 3].w;
      } else {
        { uint t = b; b = d; d = t; }
        b += a;
        v ^= uniforms[i0 & 3].w;
      }
      [branch] if (((firstbitlow(id)) & 3) != ((b % (d | 2)) & 3)) {
        d = ((id >= v ? c : c) < b ? uint(int(image.SampleLevel(nearest, (float2(c & 7, a & 7) + 0.5) / 8.0, 0).z)) : (-id));
        [branch] if (((v ^ uniforms[2].z) & 3) != ((uint(abs(int(u)))) & 3)) { a = (min(i0, 4294967280u) % (2866231844u | 2)); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      }
      break;
    }
    case 0: {
      a ^= (min(b, d) ^ (d % (c | 2)));
      break;
    }
    case 1: {
      array[uint(max(int(i0), int(a))) & 3] = ((v | a) * c);
      [forcecase] switch (uniforms[b & 3].w & 7) {
      case 2: {
        b ^= uint(min(int(array[i0 & 3]), int(4294967280u)));
        u += uint(max(int(texels.Load(int3(uniforms[1].z & 7, u & 7, 0)).y), int(u)));
        break;
      }
      case 4: {
        u ^= (firstbithigh((uniforms[0].z + 2993509457u)));
        break;
      }
      }
      break;
    }
    }
  } }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  exchange[id] = r.x ^ r.z;
  GroupMemoryBarrierWithGroupSync();
  r.y += exchange[(id + 36) % 42];
  GroupMemoryBarrierWithGroupSync();
  GroupMemoryBarrierWithGroupSync();
  r.w += exchange[(id + 10) % 42];
  result[id] = r;
}
